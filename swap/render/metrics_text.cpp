/*
 * Writes metric families as text, each with its HELP and TYPE lines from append_family and then
 * one line per series. The renderers don't depend on each other; each appends whole families, so
 * calling one twice on the same string would repeat its headers. Sizes arrive in kB and pass
 * through kb_to_bytes. Process names are escaped here by metrics_label_value, while group keys and
 * cgroup labels go in as they are and must already be valid label values. A family without rows
 * still gets its headers.
 */
#include "swap/render/metrics_text.h"

#include <climits>

#include "swap/render/shm_text.h"
#include "sys/display_text.h"
#include "sys/line_format.h"

// A scraper refuses the whole file over one malformed byte, so unlike the terminal report,
// bytes that are not part of well-formed UTF-8 are replaced too (a name cut at 255 bytes may
// end in half a character). The escapes come first: they leave no control byte to replace.
std::string metrics_label_value(std::string_view name) {
    std::string escaped;
    escaped.reserve(name.size());
    for (char c : name) {
        // One pass over the original characters, so the backslashes added here are not escaped
        // again: a"b becomes a\"b.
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

// Saturates in the direction of the sign, because signed overflow is undefined. 4 kB gives 4096;
// with a 64-bit long, 2^53 kB would be 2^63 bytes, one more than fits, and gives LLONG_MAX.
static long long kb_to_bytes(long kb) {
    long long bytes;
    if (!__builtin_mul_overflow(static_cast<long long>(kb), 1024LL, &bytes)) return bytes;
    return kb > 0 ? LLONG_MAX : LLONG_MIN;
}

// The type is gauge unless given; append_counters passes "counter". The help goes in unescaped, so
// it has to be a single line without backslashes.
static void append_family(std::string& out, const char* name, const char* help,
                          const char* type = "gauge") {
    append_format(out, "# HELP %s %s\n# TYPE %s %s\n", name, help, name, type);
}

// One series for each row, named as the name family names them, so that the two can be joined
// on the label.
static void append_process_series(std::string& out, const char* family,
                                  const std::vector<ViewRow>& rows) {
    // The pid keeps the series apart when processes share a name; without it they would be
    // duplicates of one series.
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
    // A null pss_rows drops the family along with its headers, whereas an empty vector keeps the
    // headers and adds no series.
    if (pss_rows) {
        append_family(out, "pagelore_process_swap_pss_bytes",
                      "Proportional swap (SwapPss) of one process, for the largest users only.");
        append_process_series(out, "pagelore_process_swap_pss_bytes", *pss_rows);
    }
    append_family(out, "pagelore_swap_processes", "Processes with at least 1 kB in swap.");
    append_format(out, "pagelore_swap_processes %zu\n", figures.processes);
    append_family(out, "pagelore_processes_swap_bytes", "Swap in use by all processes together.");
    // The totals come from figures and are not summed from rows, which hold only the largest
    // users.
    append_format(out, "pagelore_processes_swap_bytes %lld\n", kb_to_bytes(figures.total_kb));
    append_family(out, "pagelore_processes_swap_proportional_bytes",
                  "Proportional swap (SwapPss) of all processes together, shared pages counted "
                  "once; VmSwap for a process whose SwapPss cannot be read.");
    append_format(out, "pagelore_processes_swap_proportional_bytes %lld\n",
                  kb_to_bytes(figures.proportional_kb));
    append_family(out, "pagelore_scan_duration_seconds",
                  "Time the scan of the process table took.");
    // Fixed notation with six decimals, so microseconds show: 0.0123 s prints as 0.012300.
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

// Has no entry for GroupKey::process, whose series render_process_metrics writes with a pid label.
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
    // A key without an entry gets the first one, so the order of the table decides the fallback.
    return group_families[0];
}

}  // namespace

void render_group_metrics(std::string& out, const ConsoleView& view) {
    const GroupKey key = view.kind;
    const GroupFamily& family = family_of(key);
    // Each call writes the headers of its view's family, so two views of the same kind must not go
    // into one file.
    append_family(out, family.name, family.help);
    // Joined rather than formatted: a label value may be longer than a formatted line.
    for (const ViewRow& row : view.rows)
        out += std::string(family.name) + "{" + family.label + "=\"" + row.key + "\"} " +
               std::to_string(kb_to_bytes(row.kb)) + "\n";
    // Only the cgroup view carries charges; the user and name views are complete at this point.
    if (key != GroupKey::cgroup) return;
    append_family(out, "pagelore_cgroup_swap_charged_bytes",
                  "Swap the kernel has charged to one cgroup, for the largest only.");
    // A second pass over the same rows, because the format wants all series of a family together
    // under its headers. A negative charge means unknown and gives no series, while a charge of 0
    // is reported.
    for (const ViewRow& row : view.rows)
        if (row.charged_kb >= 0)
            out += "pagelore_cgroup_swap_charged_bytes{cgroup=\"" + row.key + "\"} " +
                   std::to_string(kb_to_bytes(row.charged_kb)) + "\n";
}

namespace {

// Includes the space that separates the labels from the value, so append_counters can put the text
// right behind it. cgroup_labels does the same.
std::string process_labels(const ProcessCounterRow& row) {
    return "{pid=\"" + std::to_string(row.pid) + "\",name=\"" + metrics_label_value(row.name) +
           "\"} ";
}

// The label is not escaped here, unlike the process name above.
std::string cgroup_labels(const CgroupCounterRow& row) { return "{cgroup=\"" + row.label + "\"} "; }

// One counter family: its HELP and TYPE lines, then a series for each row value gives a text
// for (empty: none for that row).
template <typename Row, typename Labels, typename Value>
void append_counters(std::string& out, const char* family, const char* help,
                     const std::vector<Row>& rows, Labels&& labels, Value&& value) {
    append_family(out, family, help, "counter");
    for (const Row& row : rows) {
        // An empty text means "unknown" and skips the row, which differs from "0", a real sample.
        // A false zero in a counter would look to a scraper like a reset.
        const std::string text = value(row);
        if (!text.empty()) out += family + labels(row) + text + "\n";
    }
}

}  // namespace

void render_activity_metrics(std::string& out, const std::vector<ProcessCounterRow>& processes,
                             const std::vector<CgroupCounterRow>& cgroups) {
    append_counters(out, "pagelore_process_major_faults_total",
                    "Major faults of one process since it started (file-backed page-ins count "
                    "as well as swap-ins), for the largest swap users only.",
                    processes, process_labels, [](const ProcessCounterRow& r) {
                        // The flag decides, not the number: a process with no major faults yet
                        // still gets a series, at 0.
                        return r.faults_known ? std::to_string(r.major_faults) : "";
                    });
    append_counters(out, "pagelore_process_swapins_total",
                    "Pages one process has read in from swap, by delay accounting, for the "
                    "largest swap users only.",
                    processes, process_labels, [](const ProcessCounterRow& r) {
                        return r.delays_known ? std::to_string(r.swapins) : "";
                    });
    append_counters(out, "pagelore_process_swapin_wait_seconds_total",
                    "Time the threads of one process waited on swap-in, by delay accounting, "
                    "for the largest swap users only.",
                    processes, process_labels, [](const ProcessCounterRow& r) {
                        // Fixed notation with nine decimals keeps nanoseconds, so short waits
                        // don't round to nothing.
                        return r.delays_known ? format_line("%.9f", r.swapin_wait_seconds) : "";
                    });
    append_counters(
        out, "pagelore_cgroup_swapins_total",
        "Pages swapped in for one cgroup, as its memory.stat counts them.", cgroups, cgroup_labels,
        [](const CgroupCounterRow& r) { return r.swaps ? std::to_string(r.swapins) : ""; });
    append_counters(out, "pagelore_cgroup_swapouts_total",
                    "Pages swapped out from one cgroup, as its memory.stat counts them.", cgroups,
                    cgroup_labels, [](const CgroupCounterRow& r) {
                        return r.swaps ? std::to_string(r.swapouts) : "";
                    });
    // Two series a cgroup, one for each line of its pressure file.
    struct Stall {
        // Points into the rows of cgroups instead of copying; those rows outlive the stalls
        // vector, which is local to this call.
        const std::string* label;
        const char* kind;
        const PressureLine* line;
    };
    // Flattens each cgroup into two entries so that append_counters can write both kinds under one
    // set of headers: three cgroups give six entries.
    std::vector<Stall> stalls;
    for (const CgroupCounterRow& row : cgroups) {
        stalls.push_back({&row.label, "some", &row.pressure.some});
        stalls.push_back({&row.label, "full", &row.pressure.full});
    }
    append_counters(
        out, "pagelore_cgroup_memory_stall_seconds_total",
        "Time the tasks of one cgroup stalled on memory (some: at least one, full: all at once), "
        "as its memory.pressure counts it.",
        stalls,
        [](const Stall& s) { return "{cgroup=\"" + *s.label + "\",kind=\"" + s.kind + "\"} "; },
        [](const Stall& s) {
            // Both flags are needed, since a line can be present without its total. The total is
            // in microseconds, so 1500000 prints as 1.500000 seconds.
            return s.line->present && s.line->total_present
                       ? format_line("%.6f", static_cast<double>(s.line->total_us) / 1e6)
                       : std::string();
        });
}

void render_shm_metrics(std::string& out, const SysvShm& shm, int top_n) {
    append_family(out, "pagelore_sysv_shm_swap_bytes",
                  "Swap held by one SysV shared memory segment, for the largest only.");
    // The shmid tells segments with the same key apart, as private ones all have key 0. Both
    // labels consist of digits and hex letters, so they need no escaping.
    for (const SysvSegment* s : shown_segments(shm, top_n))
        append_format(out, "pagelore_sysv_shm_swap_bytes{key=\"%s\",shmid=\"%ld\"} %lld\n",
                      sysv_key_text(s->key).c_str(), s->shmid, kb_to_bytes(s->swap_kb));
}
