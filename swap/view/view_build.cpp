/*
 * Turns scanned entries or finished groups into a ConsoleView. The process path ranks the entries
 * in place, fills prev_kb for the shown ones, copies them into rows and only then sets the trend
 * marks; the group path copies figures and marks its groups already carry. Both start from one
 * shared heading, whose totals cover the whole scan and not just the rows shown.
 */
#include "swap/view/view_build.h"

#include <cstring>

#include "swap/read/holder_names.h"
#include "swap/view/report.h"
#include "swap/read/swap_pss.h"
#include "swap/read/task_name.h"
#include "swap/render/view_text.h"

std::vector<ViewRow> process_rows(const std::vector<SwapEntry>& entries, std::size_t count,
                                  bool pss, bool pss_numbers, const HostRoots* roots) {
    // Copied so that names are read for the shown rows alone. count must not exceed
    // entries.size(), or the range runs past the end.
    const std::vector<SwapEntry> shown(entries.begin(), entries.begin() + count);
    const std::vector<std::string> names =
        roots ? read_holder_names(shown, *roots) : std::vector<std::string>(count);
    std::vector<ViewRow> rows(count);
    for (std::size_t i = 0; i < count; ++i) {
        const SwapEntry& e = shown[i];
        ViewRow& row = rows[i];
        row.pid = e.pid;
        // The length is bounded by the array, so a name that fills it without a terminating NUL is
        // still taken correctly.
        row.name.assign(e.name, strnlen(e.name, sizeof e.name));
        row.data_name = names[i];
        row.kb = pss_numbers ? e.pss_kb : e.swap_kb;
        row.prev_kb = e.prev_kb;
        // Without pss no row is flagged, since plain swap figures are then what the view promises.
        row.proportional = !pss || e.pss_kb >= 0;
    }
    return rows;
}

namespace {

// What every view says above its rows.
ConsoleView view_heading(GroupKey kind, long total_kb, std::size_t processes, int top_n, bool trend,
                         bool pss) {
    ConsoleView view;
    view.kind = kind;
    view.total_kb = total_kb;
    view.processes = processes;
    view.top_n = top_n;
    view.trend = trend;
    view.pss = pss;
    return view;
}

}  // namespace

ConsoleView build_process_view(std::vector<SwapEntry>& entries, long total_kb, int top_n,
                               bool trend, bool pss, const std::string& cache_path,
                               const HostRoots* roots) {
    ConsoleView view = view_heading(GroupKey::process, total_kb, entries.size(), top_n, trend, pss);
    // Counted over all entries, so it can be above zero while no shown row is flagged.
    view.not_proportional = pss ? pss_unread_count(entries) : 0;
    const std::size_t count = prepare_report_rows(entries, top_n, trend, cache_path);
    view.rows = process_rows(entries, count, pss, false, roots);
    if (trend)
        for (ViewRow& row : view.rows) row.mark = mark_against(row.kb, row.prev_kb);
    return view;
}

ConsoleView build_group_view(const std::vector<SwapGroup>& groups, long total_kb,
                             std::size_t processes, int top_n, GroupKey key, bool trend, bool pss) {
    ConsoleView view = view_heading(key, total_kb, processes, top_n, trend, pss);
    for (const SwapGroup& g : groups) view.not_proportional += pss ? g.not_proportional : 0;
    for (const SwapGroup* g : shown_groups(groups, top_n)) {
        ViewRow row;
        row.key = g->key;
        // row.key keeps the escaped form of a name; only data_name is unescaped.
        row.data_name = key == GroupKey::name ? unescape_task_name(g->key) : g->key;
        row.kb = g->held_kb;
        row.processes = g->processes;
        row.charged_kb = g->charged_kb;
        row.prev_kb = g->prev_kb;
        row.mark = g->mark;
        // A single process without a proportional figure is enough to flag the sum of its whole
        // group.
        row.proportional = g->not_proportional == 0;
        view.rows.push_back(std::move(row));
    }
    return view;
}

void format_report(std::string& out, std::vector<SwapEntry>& entries, long total_kb, int top_n,
                   bool trend, const std::string& cache_path, bool proportional) {
    render_view_text(out, build_process_view(entries, total_kb, top_n, trend, proportional,
                                             cache_path, nullptr));
}
