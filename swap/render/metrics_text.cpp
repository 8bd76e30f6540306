#include "swap/render/metrics_text.h"

#include <climits>

#include "sys/display_text.h"
#include "sys/line_format.h"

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

static long long kb_to_bytes(long kb) {
    long long bytes;
    if (!__builtin_mul_overflow(static_cast<long long>(kb), 1024LL, &bytes)) return bytes;
    return kb > 0 ? LLONG_MAX : LLONG_MIN;
}

static void append_family(std::string& out, const char* name, const char* help,
                          const char* type = "gauge") {
    append_format(out, "# HELP %s %s\n# TYPE %s %s\n", name, help, name, type);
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

void render_process_metrics(std::string& out, const std::vector<ViewRow>& rows,
                            const std::vector<ViewRow>* pss_rows, const ProcessFigures& figures) {
    append_family(out, "pagelore_process_swap_bytes",
                  "Swap in use by one process, for the largest users only.");
    append_process_series(out, "pagelore_process_swap_bytes", rows);
    if (pss_rows) {
        append_family(out, "pagelore_process_swap_pss_bytes",
                      "Proportional swap (SwapPss) of one process, for the largest users only.");
        append_process_series(out, "pagelore_process_swap_pss_bytes", *pss_rows);
    }
    append_family(out, "pagelore_swap_processes", "Processes with at least 1 kB in swap.");
    append_format(out, "pagelore_swap_processes %zu\n", figures.processes);
    append_family(out, "pagelore_processes_swap_bytes", "Swap in use by all processes together.");
    append_format(out, "pagelore_processes_swap_bytes %lld\n", kb_to_bytes(figures.total_kb));
    append_family(out, "pagelore_processes_swap_proportional_bytes",
                  "Proportional swap (SwapPss) of all processes together, shared pages counted "
                  "once; VmSwap for a process whose SwapPss cannot be read.");
    append_format(out, "pagelore_processes_swap_proportional_bytes %lld\n",
                  kb_to_bytes(figures.proportional_kb));
    append_family(out, "pagelore_scan_duration_seconds",
                  "Time the scan of the process table took.");
    append_format(out, "pagelore_scan_duration_seconds %.6f\n", figures.scan_seconds);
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

}  // namespace

void render_group_metrics(std::string& out, const ConsoleView& view) {
    const GroupKey key = view.kind;
    const GroupFamily& family = family_of(key);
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

namespace {

std::string process_labels(const ProcessCounterRow& row) {
    return "{pid=\"" + std::to_string(row.pid) + "\",name=\"" + metrics_label_value(row.name) +
           "\"} ";
}

}  // namespace

void render_activity_metrics(std::string& out, const std::vector<ProcessCounterRow>& processes,
                             const std::vector<CgroupCounterRow>& cgroups) {
    append_family(out, "pagelore_process_major_faults_total",
                  "Major faults of one process since it started (file-backed page-ins count as "
                  "well as swap-ins), for the largest swap users only.",
                  "counter");
    for (const ProcessCounterRow& row : processes)
        if (row.faults_known)
            out += "pagelore_process_major_faults_total" + process_labels(row) +
                   std::to_string(row.major_faults) + "\n";
    append_family(out, "pagelore_process_swapins_total",
                  "Pages one process has read in from swap, by delay accounting, for the largest "
                  "swap users only.",
                  "counter");
    for (const ProcessCounterRow& row : processes)
        if (row.delays_known)
            out += "pagelore_process_swapins_total" + process_labels(row) +
                   std::to_string(row.swapins) + "\n";
    append_family(out, "pagelore_process_swapin_wait_seconds_total",
                  "Time the threads of one process waited on swap-in, by delay accounting, for "
                  "the largest swap users only.",
                  "counter");
    for (const ProcessCounterRow& row : processes)
        if (row.delays_known)
            out += "pagelore_process_swapin_wait_seconds_total" + process_labels(row) +
                   format_line("%.9f", row.swapin_wait_seconds) + "\n";
    append_family(out, "pagelore_cgroup_swapins_total",
                  "Pages swapped in for one cgroup, as its memory.stat counts them.", "counter");
    for (const CgroupCounterRow& row : cgroups)
        if (row.swaps)
            out += "pagelore_cgroup_swapins_total{cgroup=\"" + row.label + "\"} " +
                   std::to_string(row.swapins) + "\n";
    append_family(out, "pagelore_cgroup_swapouts_total",
                  "Pages swapped out from one cgroup, as its memory.stat counts them.", "counter");
    for (const CgroupCounterRow& row : cgroups)
        if (row.swaps)
            out += "pagelore_cgroup_swapouts_total{cgroup=\"" + row.label + "\"} " +
                   std::to_string(row.swapouts) + "\n";
    append_family(out, "pagelore_cgroup_memory_stall_seconds_total",
                  "Time the tasks of one cgroup stalled on memory (some: at least one, full: all "
                  "at once), as its memory.pressure counts it.",
                  "counter");
    for (const CgroupCounterRow& row : cgroups)
        for (const auto& [kind, line] :
             {std::make_pair("some", &row.some), std::make_pair("full", &row.full)})
            if (line->present && line->total_present)
                out += "pagelore_cgroup_memory_stall_seconds_total{cgroup=\"" + row.label +
                       "\",kind=\"" + kind + "\"} " +
                       format_line("%.6f", static_cast<double>(line->total_us) / 1e6) + "\n";
}
