/*
 * Turns two readings of the swap holders into a ranked list of rates. take_activity_reading runs
 * first without and then with the earlier reading, so that processes that let go of their swap are
 * still read. build_activity_view joins the two by pid, sums rows into groups where asked, drops
 * idle rows, ranks and cuts. Within a reading, entries, counters and keys share one index, so none
 * may be reordered alone. A rate that cannot be computed stays unknown instead of becoming zero.
 */
#include "swap/view/activity_build.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "swap/read/holder_names.h"
#include "swap/read/holder_scan.h"
#include "swap/read/task_name.h"
#include "sys/decimal.h"

bool take_activity_reading(ActivitySources& sources, GroupKey key, double at,
                           const ActivityReading* before, ActivityReading& reading) {
    reading.at = at;
    HolderScan scan;
    if (!scan_holders(sources.roots, false, scan)) return false;
    reading.entries = std::move(scan.entries);
    if (before) {
        std::unordered_set<int> holding;
        for (const SwapEntry& e : reading.entries) holding.insert(e.pid);
        // A process that held 500 kB before and is no holder now is appended with 0 kB, so its
        // change comes out as -500. Entries already at 0 are not carried over.
        for (const SwapEntry& e : before->entries)
            if (e.swap_kb > 0 && !holding.count(e.pid)) {
                reading.entries.push_back(e);
                reading.entries.back().swap_kb = 0;
            }
    }
    // Must come after the entries are complete: the counters are matched to them by index, and so
    // are the keys below.
    reading.counters = read_process_counters(reading.entries, sources.roots.proc, sources.ask,
                                             sources.delays_refused);
    reading.host = read_host_counters(sources.roots);
    if (key == GroupKey::process) return true;
    const bool unified = cgroup_unified(sources.roots);
    reading.keys = read_group_keys(reading.entries, key, sources.roots, unified);
    if (key != GroupKey::cgroup) return true;
    const CgroupMount mount = cgroup_mount(sources.roots, unified);
    // Processes of one cgroup repeat its key; the count check reads its counters once. The
    // vanished key names no cgroup to read.
    for (const std::string& k : reading.keys)
        if (k != vanished_key && !reading.cgroups.count(k))
            reading.cgroups.emplace(k, read_cgroup_counters(mount, k));
    return true;
}

namespace {

// The rates of one interval.
struct Interval {
    double seconds = 0;
    long page_kb = 4;

    // A counter's growth per second; unknown without both readings, over no time, or when the
    // counter went back (another process under a reused number, a counter reset).
    ActivityFigure rate(bool known, unsigned long long before, unsigned long long after,
                        double scale = 1) const {
        // The counters are unsigned, so a decrease has to be caught before the subtraction, which
        // would wrap to a huge growth.
        if (!known || seconds <= 0 || after < before) return {};
        // From 100 to 350 pages over 5 seconds with a scale of 4 gives 250 * 4 / 5 = 200 kB per
        // second.
        return {true, static_cast<double>(after - before) * scale / seconds};
    }
};

// The same process at both readings: the same pid and, where both were read, start time.
bool same_process(const ProcessCounters& a, const ProcessCounters& b) {
    // A negative start time was not read, and the pid alone then decides. Only two known times
    // that differ reveal a reused number.
    return a.start_time < 0 || b.start_time < 0 || a.start_time == b.start_time;
}

// The counters of a process before it started: every one read, and zero.
ProcessCounters before_start() {
    ProcessCounters c;
    // The flags have to be set, because rate() gives an unknown figure when either side counts as
    // unread.
    c.stat_read = c.delays_read = c.delays.thrashing = true;
    return c;
}

// A process's figures over the interval. Without a first reading of it, it counts from zero
// only when it started after that reading: its counters then all belong to the interval.
void process_figures(const Interval& interval, const ProcessCounters* before,
                     const ProcessCounters& after, long long first_uptime_ticks, ActivityRow& row) {
    static const ProcessCounters zero = before_start();
    // With the first reading at tick 5000, a process started at tick 5001 counts from zero. One
    // started at 5000 does not, as it may have counted something before that reading, and its
    // figures stay unknown.
    if (!before && after.stat_read && first_uptime_ticks >= 0 &&
        after.start_time > first_uptime_ticks)
        before = &zero;
    if (!before) return;
    row.major_faults = interval.rate(before->stat_read && after.stat_read, before->major_faults,
                                     after.major_faults);
    const bool delays = before->delays_read && after.delays_read;
    const TaskDelays& a = before->delays;
    const TaskDelays& b = after.delays;
    row.swapins = interval.rate(delays, a.swapin_count, b.swapin_count);
    // Nanoseconds are scaled to seconds, so 500,000,000 ns of waiting over 2 seconds gives 0.25
    // seconds waited per second.
    row.swapin_wait = interval.rate(delays, a.swapin_delay_ns, b.swapin_delay_ns, 1e-9);
    // Thrashing has a flag of its own: delays may have been read without it, and then this figure
    // alone stays unknown.
    row.thrashing_wait = interval.rate(delays && a.thrashing && b.thrashing, a.thrashing_delay_ns,
                                       b.thrashing_delay_ns, 1e-9);
}

// Rates are not negative, so -1 ranks an unknown figure below a known zero.
double known_value(const ActivityFigure& f) { return f.known ? f.value : -1; }

// Unknown figures do not make a row active, but a change in swap does, in either direction and
// even when no rate is known.
bool active(const ActivityRow& row) {
    for (const ActivityFigure* f :
         {&row.major_faults, &row.swapins, &row.swapin_wait, &row.thrashing_wait,
          &row.cgroup_swapin_kb, &row.cgroup_swapout_kb, &row.cgroup_major_faults})
        if (f->known && f->value > 0) return true;
    return row.change_kb != 0;
}

void rank_rows(std::vector<ActivityRow>& rows) {
    auto order = [](const ActivityRow& r) {
        // Tuples compare from left to right, so a later figure matters only when those before it
        // tie. The change counts by size: -300 ranks above 200. It is cast before it is negated,
        // so the lowest long cannot overflow.
        return std::make_tuple(
            known_value(r.swapin_wait), known_value(r.major_faults),
            r.change_kb < 0 ? -static_cast<double>(r.change_kb) : static_cast<double>(r.change_kb));
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const ActivityRow& a, const ActivityRow& b) {
        if (order(a) != order(b)) return order(a) > order(b);
        // Group rows are never given a pid, so ties among them fall through to the key.
        if (a.pid != b.pid) return a.pid < b.pid;
        return a.key < b.key;
    });
}

// One known figure makes the sum known, so a group with some unread processes shows the total of
// the others.
void add_figure(ActivityFigure& sum, const ActivityFigure& f) {
    if (!f.known) return;
    sum.known = true;
    sum.value += f.value;
}

// The rows of every process of second, each with its key where the view has keys: a
// process that has gone keeps the key of its first reading.
std::vector<ActivityRow> process_activity(const Interval& interval, const ActivityReading& first,
                                          const ActivityReading& second) {
    // The index stored for a pid serves first.entries, first.counters and first.keys alike.
    std::unordered_map<int, std::size_t> earlier;
    for (std::size_t i = 0; i < first.entries.size(); ++i) earlier[first.entries[i].pid] = i;
    std::vector<ActivityRow> rows;
    for (std::size_t i = 0; i < second.entries.size(); ++i) {
        const SwapEntry& e = second.entries[i];
        const ProcessCounters& now = second.counters[i];
        auto found = earlier.find(e.pid);
        // A reused pid fails same_process and is handled like a process never met before.
        const bool seen =
            found != earlier.end() && same_process(first.counters[found->second], now);
        ActivityRow row;
        row.pid = e.pid;
        // The length is bounded by the array, so a name that fills it without a final NUL is not
        // read past its end.
        row.name.assign(e.name, strnlen(e.name, sizeof e.name));
        row.data_name = row.name;
        row.kb = e.swap_kb;
        // Without an earlier reading all the swap held counts as change: 800 kB now gives +800.
        row.change_kb = e.swap_kb - (seen ? first.entries[found->second].swap_kb : 0);
        process_figures(interval, seen ? &first.counters[found->second] : nullptr, now,
                        first.host.uptime_ticks, row);
        row.delays_not_kept = now.delays_not_kept;
        if (!second.keys.empty()) {
            row.key = second.keys[i];
            if (row.key == vanished_key && seen && !first.keys.empty())
                row.key = first.keys[found->second];
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<ActivityRow> group_activity(const Interval& interval, const ActivityReading& first,
                                        const ActivityReading& second,
                                        const std::vector<ActivityRow>& processes, GroupKey key) {
    std::vector<ActivityRow> groups;
    std::unordered_map<std::string, std::size_t> index;
    for (const ActivityRow& p : processes) {
        // emplace leaves a known key's index as it is, so each process finds the group its key
        // opened.
        auto found = index.emplace(p.key, groups.size());
        if (found.second) {
            groups.emplace_back();
            groups.back().key = p.key;
            groups.back().data_name = key == GroupKey::name ? unescape_task_name(p.key) : p.key;
        }
        ActivityRow& g = groups[found.first->second];
        ++g.processes;
        g.kb = add_saturating(g.kb, p.kb);
        g.change_kb = add_saturating(g.change_kb, p.change_kb);
        add_figure(g.major_faults, p.major_faults);
        add_figure(g.swapins, p.swapins);
        add_figure(g.swapin_wait, p.swapin_wait);
        add_figure(g.thrashing_wait, p.thrashing_wait);
    }
    if (key != GroupKey::cgroup) return groups;
    for (ActivityRow& g : groups) {
        auto after = second.cgroups.find(g.key);
        if (after == second.cgroups.end()) continue;
        const CgroupCounters& b = after->second;
        // Pressure comes from the second reading alone, so it is set before the first is looked
        // up. The rates below need both, and stay unknown for a cgroup met only at the second.
        g.cgroup_pressure = b.pressure;
        auto before = first.cgroups.find(g.key);
        if (before == first.cgroups.end()) continue;
        const CgroupCounters& a = before->second;
        const double page_kb = static_cast<double>(interval.page_kb);
        g.cgroup_swapin_kb = interval.rate(a.swaps && b.swaps, a.pswpin, b.pswpin, page_kb);
        g.cgroup_swapout_kb = interval.rate(a.swaps && b.swaps, a.pswpout, b.pswpout, page_kb);
        g.cgroup_major_faults = interval.rate(a.major_faults_read && b.major_faults_read,
                                              a.major_faults, b.major_faults);
    }
    return groups;
}

ActivityHost host_activity(const Interval& interval, const HostCounters& a, const HostCounters& b) {
    ActivityHost host;
    const bool swaps = a.swaps.present && b.swaps.present;
    const double page_kb = static_cast<double>(interval.page_kb);
    host.swapin_kb = interval.rate(swaps, a.swaps.pswpin, b.swaps.pswpin, page_kb);
    host.swapout_kb = interval.rate(swaps, a.swaps.pswpout, b.swaps.pswpout, page_kb);
    auto used = [](const MeminfoSwap& m, long& kb) {
        if (!m.swap_total.present || !m.swap_free.present) return false;
        kb = m.swap_total.kb - m.swap_free.kb;
        return true;
    };
    long before = 0;
    // The second reading is asked first, so used_kb is filled even when the first lacks its
    // numbers. used_change_kb counts only with used_known set, since before may still be 0.
    host.used_known = used(b.meminfo, host.used_kb) && used(a.meminfo, before);
    host.used_change_kb = host.used_kb - before;
    if (b.pressure_read) {
        host.pressure = b.pressure;
    }
    return host;
}

}  // namespace

ActivityView build_activity_view(const ActivityReading& first, const ActivityReading& second,
                                 GroupKey key, int top_n, DelayState delays, long page_kb,
                                 const HostRoots* roots) {
    ActivityView view;
    view.kind = key;
    view.top_n = top_n;
    view.delays = delays;
    view.seconds = second.at - first.at;
    const Interval interval{view.seconds, page_kb};
    view.host = host_activity(interval, first.host, second.host);
    std::vector<ActivityRow> rows = process_activity(interval, first, second);
    // Numbers delay accounting did not keep over the whole interval are not shown as zeros.
    if (delays != DelayState::readable)
        for (ActivityRow& r : rows) r.swapins = r.swapin_wait = r.thrashing_wait = {};
    // Grouping follows the clearing above, so cleared figures stay unknown in the sums, and
    // precedes the removal below, so idle processes still count in their group's size and kB.
    if (key != GroupKey::process) rows = group_activity(interval, first, second, rows, key);
    rows.erase(
        std::remove_if(rows.begin(), rows.end(), [](const ActivityRow& r) { return !active(r); }),
        rows.end());
    // Counted before the cut, so it covers active rows beyond top_n too.
    view.active = rows.size();
    rank_rows(rows);
    // A negative top_n is raised to 0 first; cast as it is, it would become a huge size and keep
    // all rows.
    rows.resize(std::min(rows.size(), static_cast<std::size_t>(std::max(top_n, 0))));
    if (delays == DelayState::readable)
        for (const ActivityRow& r : rows) view.delays_not_kept += r.delays_not_kept;
    if (key == GroupKey::process && roots) {
        std::unordered_map<int, const SwapEntry*> entry_of;
        for (const SwapEntry& e : second.entries) entry_of[e.pid] = &e;
        std::vector<SwapEntry> shown;
        // Ranking has reordered the rows, so entries are fetched by pid to line the names up with
        // them. The pointer is there for each row, as process rows are made from second.entries.
        for (const ActivityRow& r : rows) shown.push_back(*entry_of[r.pid]);
        const std::vector<std::string> names = read_holder_names(shown, *roots);
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i].data_name = names[i];
    }
    view.rows = std::move(rows);
    return view;
}
