#include "swap/metrics_text.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "swap/view_build.h"
#include "swap/line_format.h"
#include "swap/report.h"
#include "swap/swap_pss.h"
#include "swap/task_name.h"
#include "sys/decimal.h"
#include "sys/display_text.h"

// A scraper refuses the whole file over one malformed byte, so unlike the terminal report,
// bytes that are not part of well-formed UTF-8 are replaced too (a name cut at 255 bytes may
// end in half a character). The escapes come first: they leave no control byte to replace.
std::string metrics_label_value(std::string_view name) {
    std::string escaped;
    escaped.reserve(name.size());
    for (char c : name) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '"')
            escaped += "\\\"";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    return display_text(escaped, DisplayTextRules{});
}

// The builtin returns true on overflow, so the normal case returns at once, as 3 kB gives 3072.
// Otherwise the sign of kb picks the limit to saturate at.
static long long kb_to_bytes(long kb) {
    long long bytes;
    if (!__builtin_mul_overflow(static_cast<long long>(kb), 1024LL, &bytes)) return bytes;
    return kb > 0 ? LLONG_MAX : LLONG_MIN;
}

// Must come before the family's series, and once per family, as the text format requires.
static void append_family(std::string& out, const char* name, const char* help) {
    append_format(out, "# HELP %s %s\n# TYPE %s gauge\n", name, help, name);
}

// One series for each row, named as the name family names them, so that the two can be joined
// on the label.
static void append_process_series(std::string& out, const char* family,
                                  const std::vector<ViewRow>& rows) {
    for (const ViewRow& row : rows)
        out += std::string(family) + "{pid=\"" + std::to_string(row.pid) + "\",name=\"" +
               metrics_label_value(row.data_name) + "\"} " + std::to_string(kb_to_bytes(row.kb)) +
               "\n";
}

void format_metrics(std::string& out, std::vector<SwapEntry>& entries, long total_kb, int top_n,
                    double scan_seconds, bool pss, const HostRoots& roots) {
    rank_entries(entries);
    append_family(out, "pagelore_process_swap_bytes",
                  "Swap in use by one process, for the largest users only.");
    append_process_series(
        out, "pagelore_process_swap_bytes",
        process_rows(entries, shown_rows(top_n, entries.size()), false, false, &roots));
    if (pss) {
        append_family(out, "pagelore_process_swap_pss_bytes",
                      "Proportional swap (SwapPss) of one process, for the largest users only.");
        std::vector<SwapEntry> read;
        for (const SwapEntry& e : entries)
            if (e.pss_kb >= 0) read.push_back(e);
        std::sort(read.begin(), read.end(),
                  [](const SwapEntry& a, const SwapEntry& b) { return a.pss_kb > b.pss_kb; });
        append_process_series(
            out, "pagelore_process_swap_pss_bytes",
            process_rows(read, shown_rows(top_n, read.size()), true, true, &roots));
    }
    append_family(out, "pagelore_swap_processes", "Processes with at least 1 kB in swap.");
    append_format(out, "pagelore_swap_processes %zu\n", entries.size());
    append_family(out, "pagelore_processes_swap_bytes", "Swap in use by all processes together.");
    append_format(out, "pagelore_processes_swap_bytes %lld\n", kb_to_bytes(total_kb));
    append_family(out, "pagelore_processes_swap_proportional_bytes",
                  "Proportional swap (SwapPss) of all processes together, shared pages counted "
                  "once; VmSwap for a process whose SwapPss cannot be read.");
    append_format(out, "pagelore_processes_swap_proportional_bytes %lld\n",
                  kb_to_bytes(proportional_total_kb(entries)));
    append_family(out, "pagelore_scan_duration_seconds",
                  "Time the scan of the process table took.");
    append_format(out, "pagelore_scan_duration_seconds %.6f\n", scan_seconds);
}

namespace {

// The family of each key's groups, its label and its help.
struct GroupFamily {
    GroupKey key;
    const char* label;
    const char* name;
    const char* help;
};

const GroupFamily group_families[] = {
    {GroupKey::cgroup, "cgroup", "pagelore_cgroup_swap_bytes",
     "Swap held by the processes of one cgroup, for the largest only."},
    {GroupKey::user, "user", "pagelore_user_swap_bytes",
     "Swap held by the processes of one user, for the largest only."},
    {GroupKey::name, "name", "pagelore_name_swap_bytes",
     "Swap held by the processes of one name, for the largest only."},
};

const GroupFamily& family_of(GroupKey key) {
    for (const GroupFamily& f : group_families)
        if (f.key == key) return f;
    return group_families[0];
}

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
        if (g.charged_kb >= 0)
            s.charged_kb = add_saturating(std::max(s.charged_kb, 0L), g.charged_kb);
    }
    rank_groups(series);
    return series;
}

}  // namespace

void format_group_metrics(std::string& out, const std::vector<SwapGroup>& groups, GroupKey key,
                          int top_n) {
    const GroupFamily& family = family_of(key);
    const ConsoleView view =
        build_group_view(series_of(groups, key), 0, 0, top_n, key, false, false);
    append_family(out, family.name, family.help);
    // Joined rather than formatted: a label value may be longer than a formatted line.
    for (const ViewRow& row : view.rows)
        out += std::string(family.name) + "{" + family.label + "=\"" + row.key + "\"} " +
               std::to_string(kb_to_bytes(row.kb)) + "\n";
    if (key != GroupKey::cgroup) return;
    append_family(out, "pagelore_cgroup_swap_charged_bytes",
                  "Swap the kernel has charged to one cgroup, for the largest only.");
    for (const ViewRow& row : view.rows)
        if (row.charged_kb >= 0)
            out += "pagelore_cgroup_swap_charged_bytes{cgroup=\"" + row.key + "\"} " +
                   std::to_string(kb_to_bytes(row.charged_kb)) + "\n";
}
