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

void render_shm_metrics(std::string& out, const SysvShm& shm, int top_n) {
    append_family(out, "pagelore_sysv_shm_swap_bytes",
                  "Swap held by one SysV shared memory segment, for the largest only.");
    for (const SysvSegment* s : shown_segments(shm, top_n))
        append_format(out, "pagelore_sysv_shm_swap_bytes{key=\"%s\",shmid=\"%ld\"} %lld\n",
                      sysv_key_text(s->key).c_str(), s->shmid, kb_to_bytes(s->swap_kb));
}
