/*
 * Renders swap holders, groups and their activity counters as metrics text. format_metrics ranks
 * the entries and returns the rows it rendered, in the form format_activity_metrics takes to read
 * counters for the same processes. Different keys can become one label value, so series_of sums
 * such groups, while the activity counters keep the first. Counters go out as running totals, not
 * as rates.
 */
#include "swap/view/metrics_view.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "swap/read/swap_pss.h"
#include "swap/read/task_name.h"
#include "swap/render/metrics_text.h"
#include "swap/view/report.h"
#include "swap/view/view_build.h"
#include "sys/decimal.h"

namespace {

// Two keys that differ only in bytes shown as '?' would be two series of one name and labels,
// which a scraper refuses: the groups of one label value are one series, their figures summed.
std::vector<SwapGroup> series_of(const std::vector<SwapGroup>& groups, GroupKey key) {
    std::vector<SwapGroup> series;
    std::unordered_map<std::string, std::size_t> index;
    for (const SwapGroup& g : groups) {
        // A name as the process was given it, as the process family carries it.
        auto found = index.emplace(
            metrics_label_value(key == GroupKey::name ? unescape_task_name(g.key) : g.key),
            series.size());
        if (found.second) {
            series.emplace_back();
            series.back().key = found.first->first;
        }
        SwapGroup& s = series[found.first->second];
        s.held_kb = add_saturating(s.held_kb, g.held_kb);
        // charged_kb starts at -1 for unknown, so it is raised to 0 before the first known charge
        // is added: 300 gives 300, not 299. A series without any known charge stays at -1.
        if (g.charged_kb >= 0)
            s.charged_kb = add_saturating(std::max(s.charged_kb, 0L), g.charged_kb);
    }
    // Summing can lift a series above others, so the order of groups no longer holds.
    rank_groups(series);
    return series;
}

}  // namespace

std::vector<ViewRow> format_metrics(std::string& out, std::vector<SwapEntry>& entries,
                                    long total_kb, int top_n, double scan_seconds, bool pss,
                                    const HostRoots& roots) {
    // Reorders the caller's vector, and the rows are then built from the ranked entries.
    rank_entries(entries);
    const std::vector<ViewRow> rows =
        process_rows(entries, shown_rows(top_n, entries.size()), false, false, &roots);
    std::vector<ViewRow> pss_rows;
    if (pss) {
        std::vector<SwapEntry> read;
        // An entry with a negative pss_kb has no proportional number and gets no row here, though
        // it still counts in the figures below.
        for (const SwapEntry& e : entries)
            if (e.pss_kb >= 0) read.push_back(e);
        // Ranked separately by proportional size, so the top_n processes here may differ from
        // those in rows.
        std::sort(read.begin(), read.end(),
                  [](const SwapEntry& a, const SwapEntry& b) { return a.pss_kb > b.pss_kb; });
        pss_rows = process_rows(read, shown_rows(top_n, read.size()), true, true, &roots);
    }
    ProcessFigures figures;
    // The totals cover all entries, not only the top_n that have rows.
    figures.processes = entries.size();
    figures.total_kb = total_kb;
    figures.proportional_kb = proportional_total_kb(entries);
    figures.scan_seconds = scan_seconds;
    render_process_metrics(out, rows, pss ? &pss_rows : nullptr, figures);
    return rows;
}

void format_group_metrics(std::string& out, const std::vector<SwapGroup>& groups, GroupKey key,
                          int top_n) {
    render_group_metrics(out,
                         build_group_view(series_of(groups, key), 0, 0, top_n, key, false, false));
}

void format_activity_metrics(std::string& out, const std::vector<ViewRow>& rows,
                             const std::vector<SwapGroup>& groups, int top_n,
                             const HostRoots& roots, const DelayAsk& ask) {
    // The counters need only each process's number.
    std::vector<SwapEntry> shown(rows.size());
    // Filled in the order of rows, so that counters[i] belongs to rows[i] below.
    for (std::size_t i = 0; i < rows.size(); ++i) shown[i].pid = rows[i].pid;
    bool refused = false;
    const std::vector<ProcessCounters> counters =
        read_process_counters(shown, roots.proc, ask, refused);
    std::vector<ProcessCounterRow> processes;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ProcessCounterRow row;
        row.pid = rows[i].pid;
        row.name = rows[i].data_name;
        // The flags travel with the numbers, so that a counter that was not read can be told from
        // a real zero.
        row.faults_known = counters[i].stat_read;
        row.major_faults = counters[i].major_faults;
        row.delays_known = counters[i].delays_read;
        row.swapins = counters[i].delays.swapin_count;
        row.swapin_wait_seconds = static_cast<double>(counters[i].delays.swapin_delay_ns) / 1e9;
        processes.push_back(std::move(row));
    }
    const bool unified = cgroup_unified(roots);
    const CgroupMount mount = cgroup_mount(roots, unified);
    std::vector<CgroupCounterRow> cgroups;
    // Keys that become the same label value are one series: the first, the largest, stands.
    std::unordered_set<std::string> labels;
    for (const SwapGroup* g : shown_groups(groups, top_n)) {
        // The vanished key names no cgroup, and a gone group is known only from the last run's
        // cache, so no counters are read for either.
        if (g->key == vanished_key || g->mark == GroupMark::gone) continue;
        CgroupCounterRow row;
        row.label = metrics_label_value(g->key);
        // Tested before the counters are read, so a dropped duplicate costs no read. shown_groups
        // keeps the ranked order, which is why the first is the largest.
        if (!labels.insert(row.label).second) continue;
        const CgroupCounters c = read_cgroup_counters(mount, g->key);
        row.swaps = c.swaps;
        row.swapins = c.pswpin;
        row.swapouts = c.pswpout;
        if (c.pressure_read) {
            row.pressure = c.pressure;
        }
        cgroups.push_back(std::move(row));
    }
    render_activity_metrics(out, processes, cgroups);
}
