/*
 * Turns stored samples into two views: how swap went over a window, and the largest holders or
 * groups of the sample nearest a moment. For a window, one pass collects the host's used swap and
 * a second feeds each row's points to add_point, which keeps running figures and slot maxima.
 * Growth is worked out once all points are in, and only then are the rows ranked and cut.
 * add_point relies on points in time order, which the queries' ORDER BY gives. A read that SQLite
 * cuts short fails the whole build.
 */
#include "history/history_view.h"

#include <algorithm>
#include <unordered_map>

#include "history/sqlite_calls.h"

namespace {

// The length comes from SQLite rather than from a terminating zero, so text with a zero byte
// inside stays whole. NULL and empty text both become an empty string.
std::string column_text(sqlite3_stmt* s, int column) {
    const unsigned char* text = sql::column_text(s, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sql::column_bytes(s, column)))
                : std::string();
}

// One point after another, in the order of time.
void add_point(HistoryRow& row, bool first, std::time_t at, long kb, int slot) {
    // The first point has no last_kb to compare with; against the row's initial 0 it would look
    // like a step up. Filling the slots here also tells read_process_rows that the row has begun.
    if (first) {
        row.first_kb = row.peak_kb = kb;
        row.first_at = row.peak_at = at;
        row.slots.assign(history_slots, -1);
    } else if (kb < row.last_kb) {
        row.rising = false;  // a fall ends a rise; a flat stretch does not
    } else if (kb > row.last_kb && !row.rising) {
        row.rising = true;
        // For 100, 100, 150, 200 kB the rise starts at the second 100, the last point before the
        // step up. The step to 200 leaves rising_since alone because rising is already set.
        row.rising_since = row.last_at;
    }
    // Strictly greater, so a peak reached twice keeps its earlier time.
    if (kb > row.peak_kb) {
        row.peak_kb = kb;
        row.peak_at = at;
    }
    row.last_kb = kb;
    row.last_at = at;
    row.slots[slot] = std::max(row.slots[slot], kb);
}

void finish_row(HistoryRow& row) {
    row.change_kb = static_cast<long long>(row.last_kb) - row.first_kb;
    const long long seconds = static_cast<long long>(row.last_at) - row.first_at;
    // A rise from 100 to 400 kB over 1800 seconds gives 300 * 3600 / 1800 = 600 kB per hour. The
    // division drops any fraction, and the test keeps a row with no time between its points from
    // dividing by zero.
    row.growth_kb_per_hour = seconds > 0 ? row.change_kb * 3600 / seconds : 0;
}

bool ranks_before(const HistoryRow& a, const HistoryRow& b) {
    if (a.growth_kb_per_hour != b.growth_kb_per_hour)
        return a.growth_kb_per_hour > b.growth_kb_per_hour;
    if (a.peak_kb != b.peak_kb) return a.peak_kb > b.peak_kb;
    if (a.pid != b.pid) return a.pid < b.pid;
    if (a.start_time != b.start_time) return a.start_time < b.start_time;
    return a.key < b.key;
}

bool read_host(sqlite3* db, HistoryView& view) {
    HistoryStatement q(db,
                       "SELECT taken, swap_used_kb FROM sample WHERE taken BETWEEN ?1 AND ?2"
                       " ORDER BY taken, id");
    if (!q.handle) return false;
    sql::bind_int64(q.handle, 1, view.since);
    sql::bind_int64(q.handle, 2, view.until);
    view.host_slots.assign(history_slots, -1);
    int step;
    while ((step = sql::step(q.handle)) == SQLITE_ROW) {
        // Counted before the NULL test: a sample without a swap figure still adds to samples, but
        // leaves the slots, minimum and maximum alone.
        ++view.samples;
        if (sql::column_type(q.handle, 1) == SQLITE_NULL) continue;
        const std::time_t at = sql::column_int64(q.handle, 0);
        const long kb = static_cast<long>(sql::column_int64(q.handle, 1));
        view.host_min_kb = view.host_known ? std::min(view.host_min_kb, kb) : kb;
        view.host_max_kb = view.host_known ? std::max(view.host_max_kb, kb) : kb;
        view.host_known = true;
        long& slot = view.host_slots[history_slot(view.since, view.until, at)];
        slot = std::max(slot, kb);
    }
    return step == SQLITE_DONE;
}

// The rows of the process table met in the window, each with the view's row of its boot, pid
// and start time (one for all the names, users and cgroups the process had) and its name.
struct ProcessRows {
    HistoryStatement lookup;
    // Holds an index rather than a pointer, because view.rows moves its elements as it grows.
    // Several process ids share one index when a process changed its name, user or cgroup.
    std::unordered_map<long long, std::pair<std::size_t, std::string>> seen;  // by process id
    std::unordered_map<std::string, std::size_t> by_identity;
    explicit ProcessRows(sqlite3* db)
        : lookup(db,
                 "SELECT p.boot, p.pid, p.start_time, n.key FROM process p"
                 " JOIN group_key n ON n.id = p.name WHERE p.id = ?") {}
};

// The view's row of process id and the name it had, a new view row for the first of its
// boot, pid and start time; null when the lookup fails.
const std::pair<std::size_t, std::string>* process_row(ProcessRows& processes, long long id,
                                                       std::vector<HistoryRow>& rows) {
    auto found = processes.seen.find(id);
    if (found != processes.seen.end()) return &found->second;
    sqlite3_stmt* q = processes.lookup.handle;
    if (!q) return nullptr;
    sql::bind_int64(q, 1, id);
    if (sql::step(q) != SQLITE_ROW) {
        sql::reset(q);
        return nullptr;
    }
    const int pid = sql::column_int(q, 1);
    const long long start_time = sql::column_int64(q, 2);
    // The zero bytes keep the parts apart: without them pid 1 with start time 23 and pid 12 with
    // start time 3 would both end in 123.
    const std::string identity =
        column_text(q, 0) + '\0' + std::to_string(pid) + '\0' + std::to_string(start_time);
    std::string name = column_text(q, 3);
    sql::reset(q);
    auto row = processes.by_identity.emplace(identity, rows.size());
    if (row.second) {
        rows.emplace_back();
        rows.back().pid = pid;
        rows.back().start_time = start_time;
    }
    // The pointer stays valid while more ids are added, since an unordered_map does not move its
    // elements when it grows.
    return &processes.seen.emplace(id, std::make_pair(row.first->second, std::move(name)))
                .first->second;
}

// The points of every process in one pass over the window, each row found by its identity:
// its boot, pid and start time.
bool read_process_rows(sqlite3* db, HistoryView& view) {
    HistoryStatement q(db,
                       "SELECT s.taken, h.kb, h.process FROM sample s"
                       " JOIN holder h ON h.sample = s.id"
                       " WHERE s.taken BETWEEN ?1 AND ?2 ORDER BY s.taken, s.id");
    if (!q.handle) return false;
    sql::bind_int64(q.handle, 1, view.since);
    sql::bind_int64(q.handle, 2, view.until);
    ProcessRows processes(db);
    int step;
    while ((step = sql::step(q.handle)) == SQLITE_ROW) {
        const std::time_t at = sql::column_int64(q.handle, 0);
        const long kb = static_cast<long>(sql::column_int64(q.handle, 1));
        const auto* found = process_row(processes, sql::column_int64(q.handle, 2), view.rows);
        if (!found) return false;
        // Taken only after process_row, which can append to view.rows and so invalidate references
        // into it.
        HistoryRow& row = view.rows[found->first];
        row.name = found->second;
        add_point(row, row.slots.empty(), at, kb, history_slot(view.since, view.until, at));
    }
    return step == SQLITE_DONE;
}

// The points of every group of the key in one pass over the window, each row found by its
// key.
bool read_group_rows(sqlite3* db, HistoryView& view) {
    HistoryStatement q(db,
                       "SELECT s.taken, g.kb, k.key FROM sample s"
                       " JOIN group_sum g ON g.sample = s.id"
                       " JOIN group_key k ON k.id = g.key AND k.by = ?3"
                       " WHERE s.taken BETWEEN ?1 AND ?2 ORDER BY s.taken, s.id");
    if (!q.handle) return false;
    sql::bind_int64(q.handle, 1, view.since);
    sql::bind_int64(q.handle, 2, view.until);
    sql::bind_text(q.handle, 3, group_key_word(view.by), -1, SQLITE_STATIC);
    std::unordered_map<std::string, std::size_t> index;
    int step;
    while ((step = sql::step(q.handle)) == SQLITE_ROW) {
        const std::time_t at = sql::column_int64(q.handle, 0);
        const long kb = static_cast<long>(sql::column_int64(q.handle, 1));
        // One emplace both finds and adds: found.second is true at a key's first point, which
        // appends the row at the index just stored and tells add_point to start it.
        auto found = index.emplace(column_text(q.handle, 2), view.rows.size());
        if (found.second) {
            view.rows.emplace_back();
            view.rows.back().key = found.first->first;
        }
        add_point(view.rows[found.first->second], found.second, at, kb,
                  history_slot(view.since, view.until, at));
    }
    return step == SQLITE_DONE;
}

}  // namespace

// until belongs to the window, hence the 1 added to span. With since 0 and until 2399 a slot
// covers 10 seconds: 25 falls in slot 2, and 2399 in 2399 * 240 / 2400 = 239. Moments outside the
// window go to the slot at the nearer end. until must not be before since, or the clamp's bounds
// would cross.
int history_slot(std::time_t since, std::time_t until, std::time_t when) {
    const long long span = static_cast<long long>(until) - since + 1;
    const long long offset =
        std::clamp<long long>(static_cast<long long>(when) - since, 0, span - 1);
    return static_cast<int>(offset * history_slots / span);
}

bool build_history_view(HistoryDb& history, std::time_t since, std::time_t until, GroupKey by,
                        int top_n, HistoryView& view, std::string& error) {
    view = {};
    view.since = since;
    view.until = until;
    view.by = by;
    // The second pass runs only if the host's figures were read. A failure can leave view partly
    // filled, so it counts only when the result is true.
    if (!read_host(history.db, view) ||
        !(by == GroupKey::process ? read_process_rows : read_group_rows)(history.db, view)) {
        error = history_error(history.db);
        return false;
    }
    for (HistoryRow& row : view.rows) finish_row(row);
    std::sort(view.rows.begin(), view.rows.end(), ranks_before);
    if (view.rows.size() > static_cast<std::size_t>(std::max(0, top_n)))
        view.rows.resize(static_cast<std::size_t>(std::max(0, top_n)));
    return true;
}

namespace {

// Asked for 100 with samples at 90 and 110, both are 10 away and the order by taken picks 90; at
// equal times the lower id wins.
bool read_nearest_sample(sqlite3* db, HistoryAt& view, long long& id) {
    HistoryStatement q(
        db,
        "SELECT id, taken, swap_total_kb, swap_used_kb, processes, held_kb FROM sample"
        " ORDER BY abs(taken - ?1), taken, id LIMIT 1");
    if (!q.handle) return false;
    sql::bind_int64(q.handle, 1, view.asked);
    const int step = sql::step(q.handle);
    // An empty history is not an error: the step gives SQLITE_DONE, and the result is true with
    // found still false.
    if (step != SQLITE_ROW) return step == SQLITE_DONE;
    view.found = true;
    id = sql::column_int64(q.handle, 0);
    view.taken = sql::column_int64(q.handle, 1);
    // SQLite reads a NULL column as 0, so this flag is what tells an unknown figure from no swap
    // in use.
    view.swap_known = sql::column_type(q.handle, 3) != SQLITE_NULL;
    view.swap_total_kb = static_cast<long>(sql::column_int64(q.handle, 2));
    view.swap_used_kb = static_cast<long>(sql::column_int64(q.handle, 3));
    view.processes = static_cast<long>(sql::column_int64(q.handle, 4));
    view.held_kb = static_cast<long>(sql::column_int64(q.handle, 5));
    return true;
}

bool read_at_rows(sqlite3* db, long long id, int top_n, HistoryAt& view) {
    const bool processes = view.by == GroupKey::process;
    HistoryStatement q(db, processes ? "SELECT h.kb, p.pid, p.start_time, n.key, u.key, c.key"
                                       " FROM holder h JOIN process p ON p.id = h.process"
                                       " JOIN group_key n ON n.id = p.name"
                                       " JOIN group_key u ON u.id = p.user"
                                       " JOIN group_key c ON c.id = p.cgroup"
                                       " WHERE h.sample = ?1 ORDER BY h.kb DESC, p.pid LIMIT ?2"
                                     : "SELECT g.kb, g.processes, k.key FROM group_sum g"
                                       " JOIN group_key k ON k.id = g.key AND k.by = ?3"
                                       " WHERE g.sample = ?1 ORDER BY g.kb DESC, k.key LIMIT ?2");
    if (!q.handle) return false;
    sql::bind_int64(q.handle, 1, id);
    // SQLite takes a negative LIMIT as no limit, so a negative top_n is raised to 0 and gives no
    // rows.
    sql::bind_int(q.handle, 2, std::max(0, top_n));
    if (!processes) sql::bind_text(q.handle, 3, group_key_word(view.by), -1, SQLITE_STATIC);
    int step;
    while ((step = sql::step(q.handle)) == SQLITE_ROW) {
        HistoryAtRow row;
        row.kb = static_cast<long>(sql::column_int64(q.handle, 0));
        if (processes) {
            row.pid = sql::column_int(q.handle, 1);
            row.start_time = sql::column_int64(q.handle, 2);
            row.name = column_text(q.handle, 3);
            row.user = column_text(q.handle, 4);
            row.cgroup = column_text(q.handle, 5);
        } else {
            row.processes = static_cast<long>(sql::column_int64(q.handle, 1));
            row.key = column_text(q.handle, 2);
        }
        view.rows.push_back(std::move(row));
    }
    return step == SQLITE_DONE;
}

}  // namespace

bool build_history_at(HistoryDb& history, std::time_t at, GroupKey by, int top_n, HistoryAt& view,
                      std::string& error) {
    view = {};
    view.asked = at;
    view.by = by;
    long long id = 0;
    // id is set only along with found, so an empty history skips the rows and succeeds without
    // them.
    if (!read_nearest_sample(history.db, view, id) ||
        (view.found && !read_at_rows(history.db, id, top_n, view))) {
        error = history_error(history.db);
        return false;
    }
    return true;
}
