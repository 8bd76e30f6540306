#include "history/sample_write.h"

#include <algorithm>
#include <map>
#include <utility>

#include "history/sqlite_calls.h"
#include "swap/model/group_key.h"

namespace {

void bind_text_or_null(sqlite3_stmt* s, int index, const std::string& text) {
    if (text.empty())
        sql::bind_null(s, index);
    else
        sql::bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Runs a statement whose arguments are bound; true when it finished.
bool run(sqlite3_stmt* s) {
    const bool done = s && sql::step(s) == SQLITE_DONE;
    if (s) sql::reset(s);
    return done;
}

bool insert_sample_row(sqlite3* db, const HistorySample& sample, long long& id) {
    HistoryStatement s(
        db,
        "INSERT INTO sample (taken, boot, swap_total_kb, swap_used_kb, pswpin, pswpout,"
        " pressure_some_avg10, pressure_full_avg10, processes, held_kb)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!s.handle) return false;
    sql::bind_int64(s.handle, 1, sample.taken);
    bind_text_or_null(s.handle, 2, sample.boot);
    if (sample.swap_known) {
        sql::bind_int64(s.handle, 3, sample.swap_total_kb);
        sql::bind_int64(s.handle, 4, sample.swap_used_kb);
    }
    // The counters only grow, past what a signed 64-bit column holds only in theory.
    if (sample.counters_known) {
        sql::bind_int64(s.handle, 5, static_cast<long long>(sample.pswpin));
        sql::bind_int64(s.handle, 6, static_cast<long long>(sample.pswpout));
    }
    if (sample.pressure_known) {
        sql::bind_double(s.handle, 7, sample.some_avg10_hundredths / 100.0);
        sql::bind_double(s.handle, 8, sample.full_avg10_hundredths / 100.0);
    }
    sql::bind_int64(s.handle, 9, sample.processes);
    sql::bind_int64(s.handle, 10, sample.held_kb);
    if (!run(s.handle)) return false;
    id = sql::last_insert_rowid(db);
    return true;
}

// Steps an upsert that returns its row's id; true when it ran to its end.
bool upsert_id(sqlite3_stmt* s, long long& id) {
    const bool got = sql::step(s) == SQLITE_ROW;
    if (got) id = sql::column_int64(s, 0);
    const bool done = got && sql::step(s) == SQLITE_DONE;
    sql::reset(s);
    return done;
}

// The ids of the group keys and processes of a sample in group_key and process, each looked
// up once: a row is added the first time a sample has it, and its last_taken keeps the
// latest time of those that had it.
struct SampleIds {
    HistoryStatement key_upsert, process_upsert;
    std::time_t taken;
    std::map<std::pair<GroupKey, std::string>, long long> keys;
    SampleIds(sqlite3* db, std::time_t taken)
        : key_upsert(db,
                     "INSERT INTO group_key (by, key, last_taken) VALUES (?, ?, ?)"
                     " ON CONFLICT (by, key) DO UPDATE"
                     " SET last_taken = max(last_taken, excluded.last_taken) RETURNING id"),
          process_upsert(db,
                         "INSERT INTO process"
                         " (boot, pid, start_time, name, user, cgroup, last_taken)"
                         " VALUES (?, ?, ?, ?, ?, ?, ?)"
                         " ON CONFLICT (boot, pid, start_time, name, user, cgroup) DO UPDATE"
                         " SET last_taken = max(last_taken, excluded.last_taken) RETURNING id"),
          taken(taken) {}
};

bool key_id(SampleIds& ids, GroupKey by, const std::string& key, long long& id) {
    auto found = ids.keys.find({by, key});
    if (found != ids.keys.end()) {
        id = found->second;
        return true;
    }
    sqlite3_stmt* s = ids.key_upsert.handle;
    if (!s) return false;
    sql::bind_text(s, 1, group_key_word(by), -1, SQLITE_STATIC);
    sql::bind_text(s, 2, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sql::bind_int64(s, 3, ids.taken);
    if (!upsert_id(s, id)) return false;
    ids.keys.emplace(std::make_pair(by, key), id);
    return true;
}

bool process_id(SampleIds& ids, const std::string& boot, const HistoryHolder& h, long long& id) {
    long long name = 0, user = 0, cgroup = 0;
    sqlite3_stmt* s = ids.process_upsert.handle;
    if (!s || !key_id(ids, GroupKey::name, h.name, name) ||
        !key_id(ids, GroupKey::user, h.user, user) ||
        !key_id(ids, GroupKey::cgroup, h.cgroup, cgroup))
        return false;
    sql::bind_text(s, 1, boot.data(), static_cast<int>(boot.size()), SQLITE_TRANSIENT);
    sql::bind_int(s, 2, h.pid);
    sql::bind_int64(s, 3, h.start_time);
    sql::bind_int64(s, 4, name);
    sql::bind_int64(s, 5, user);
    sql::bind_int64(s, 6, cgroup);
    sql::bind_int64(s, 7, ids.taken);
    return upsert_id(s, id);
}

bool insert_holders(sqlite3* db, long long id, const HistorySample& sample, SampleIds& ids) {
    HistoryStatement s(db, "INSERT INTO holder (sample, process, kb) VALUES (?, ?, ?)");
    if (!s.handle) return false;
    for (const HistoryHolder& h : sample.holders) {
        long long process = 0;
        if (!process_id(ids, sample.boot, h, process)) return false;
        sql::bind_int64(s.handle, 1, id);
        sql::bind_int64(s.handle, 2, process);
        sql::bind_int64(s.handle, 3, h.kb);
        if (!run(s.handle)) return false;
    }
    return true;
}

bool insert_groups(sqlite3* db, long long id, const HistorySample& sample, SampleIds& ids) {
    HistoryStatement s(db,
                       "INSERT INTO group_sum (sample, key, kb, processes) VALUES (?, ?, ?, ?)");
    if (!s.handle) return false;
    for (const HistoryGroup& g : sample.groups) {
        long long key = 0;
        if (!key_id(ids, g.by, g.key, key)) return false;
        sql::bind_int64(s.handle, 1, id);
        sql::bind_int64(s.handle, 2, key);
        sql::bind_int64(s.handle, 3, g.kb);
        sql::bind_int64(s.handle, 4, g.processes);
        if (!run(s.handle)) return false;
    }
    return true;
}

// The processes and keys no sample left has: each one's samples were all taken at or before
// its last_taken, so all of them have gone when that is before the oldest sample left (a
// process's keys were looked up, and so moved on, with it).
bool forget_unused(sqlite3* db) {
    std::string error;
    return history_exec(db,
                        "DELETE FROM process WHERE last_taken < (SELECT min(taken) FROM sample);"
                        "DELETE FROM group_key WHERE last_taken < (SELECT min(taken) FROM sample)",
                        error);
}

// Deletes the oldest count samples other than keep; their rows go with them.
bool delete_oldest(sqlite3* db, long long keep, long long count, long long& deleted) {
    HistoryStatement s(db,
                       "DELETE FROM sample WHERE id IN (SELECT id FROM sample WHERE id != ?"
                       " ORDER BY taken, id LIMIT ?)");
    if (!s.handle) return false;
    sql::bind_int64(s.handle, 1, keep);
    sql::bind_int64(s.handle, 2, count);
    if (!run(s.handle)) return false;
    const int changes = sql::changes(db);
    deleted += changes;
    return changes == 0 || forget_unused(db);
}

bool delete_older(sqlite3* db, long long keep, long long before, long long& deleted) {
    HistoryStatement s(db, "DELETE FROM sample WHERE taken < ? AND id != ?");
    if (!s.handle) return false;
    sql::bind_int64(s.handle, 1, before);
    sql::bind_int64(s.handle, 2, keep);
    if (!run(s.handle)) return false;
    const int changes = sql::changes(db);
    deleted += changes;
    return changes == 0 || forget_unused(db);
}

// The pages in use, freed pages handed back first (the file is in incremental auto-vacuum).
bool bytes_in_use(sqlite3* db, long long& bytes) {
    long long pages = 0, page_size = 0;
    if (!history_query_int(db, "PRAGMA page_count", pages) ||
        !history_query_int(db, "PRAGMA page_size", page_size))
        return false;
    bytes = pages * page_size;
    return true;
}

bool vacuum_freed(sqlite3* db) {
    HistoryStatement s(db, "PRAGMA incremental_vacuum");
    if (!s.handle) return false;
    int step;
    while ((step = sql::step(s.handle)) == SQLITE_ROW) {}
    return step == SQLITE_DONE;
}

// The oldest samples go, as many at a time as the excess is worth at the mean sample's size,
// until the file fits; the new sample stays even when it alone is larger.
bool apply_size_cap(sqlite3* db, long long keep, long long max_bytes, long long& deleted) {
    for (;;) {
        long long bytes = 0, samples = 0;
        if (!vacuum_freed(db) || !bytes_in_use(db, bytes) ||
            !history_query_int(db, "SELECT count(*) FROM sample", samples))
            return false;
        if (bytes <= max_bytes || samples <= 1) return true;
        const long long per_sample = std::max(1LL, bytes / samples);
        const long long count = std::max(1LL, (bytes - max_bytes + per_sample - 1) / per_sample);
        if (!delete_oldest(db, keep, count, deleted)) return false;
    }
}

bool write_all_of(sqlite3* db, const HistorySample& sample, const HistoryRetention& retention,
                  RecordOutcome& outcome) {
    SampleIds ids(db, sample.taken);
    return insert_sample_row(db, sample, outcome.sample_id) &&
           insert_holders(db, outcome.sample_id, sample, ids) &&
           insert_groups(db, outcome.sample_id, sample, ids) &&
           delete_older(db, outcome.sample_id,
                        static_cast<long long>(sample.taken) - retention.keep_days * 86400LL,
                        outcome.deleted) &&
           apply_size_cap(db, outcome.sample_id, retention.max_bytes, outcome.deleted) &&
           history_query_int(db, "SELECT count(*) FROM sample", outcome.samples);
}

}  // namespace

bool record_history_sample(HistoryDb& history, const HistorySample& sample,
                           const HistoryRetention& retention, RecordOutcome& outcome,
                           std::string& error) {
    outcome = {};
    if (!history_exec(history.db, "BEGIN IMMEDIATE", error)) return false;
    if (write_all_of(history.db, sample, retention, outcome) &&
        history_exec(history.db, "COMMIT", error))
        return true;
    error = history_error(history.db);
    std::string ignored;
    history_exec(history.db, "ROLLBACK", ignored);
    return false;
}
