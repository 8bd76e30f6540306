/*
 * Renders one ActivityView as text appended to out: a host line, then a table of processes or of
 * groups, then notes on figures that could not be read. Both tables take their shared columns from
 * figure_columns and figure_heading. An unknown figure prints as a dash, which keeps it apart from
 * a measured zero. Rows are neither sorted nor limited here; they appear in the order the view
 * holds them.
 */
#include "swap/render/activity_text.h"

#include "swap/render/terminal_text.h"
#include "swap/render/view_text.h"
#include "sys/line_format.h"

namespace {

// format must take exactly one floating-point value; it is not used when the figure is unknown.
std::string figure_text(const ActivityFigure& f, const char* format) {
    return f.known ? format_line(format, f.value) : "-";
}

// The value is a fraction: 0.125 prints as 12.5%.
std::string share_text(const ActivityFigure& f) {
    return f.known ? format_line("%.1f%%", f.value * 100) : "-";
}

// Zero is handled apart because %+ld would print it as +0; 12 gives +12.
std::string change_text(long kb) { return kb == 0 ? "0" : format_line("%+ld", kb); }

std::string pressure_text(const PressureLine& line) {
    if (!line.present) return "-";
    // Splits hundredths without floating point: 1234 prints as 12.34%, and 205 as 2.05% because
    // %02ld keeps the zero.
    return format_line("%ld.%02ld%%", line.avg10_hundredths / 100, line.avg10_hundredths % 100);
}

void append_host_line(std::string& out, const ActivityView& view) {
    const ActivityHost& h = view.host;
    append_format(out, "host over %.1f s: swap-in %s, swap-out %s, ", view.seconds,
                  figure_text(h.swapin_kb, "%.0f kB/s").c_str(),
                  figure_text(h.swapout_kb, "%.0f kB/s").c_str());
    if (h.used_known)
        append_format(out, "swap used %ld kB (%s kB), ", h.used_kb,
                      change_text(h.used_change_kb).c_str());
    else
        out += "swap used -, ";
    // The some line alone decides whether pressure is shown; if only full is missing, a dash takes
    // its place.
    if (h.pressure.some.present)
        append_format(out, "memory pressure some %s full %s (10 s)\n",
                      pressure_text(h.pressure.some).c_str(),
                      pressure_text(h.pressure.full).c_str());
    else
        out += "memory pressure -\n";
}

// The columns every row has, after its pid and name or before its key.
std::string figure_columns(const ActivityRow& row) {
    // The widths 9, 10, 9, 9, 11 and 9 match the headings in figure_heading, so a change to one
    // needs the other. They are minimums: a longer number pushes the rest of its row to the right
    // instead of being cut.
    return format_line("%9ld %10s %9s %9s %11s %9s", row.kb, change_text(row.change_kb).c_str(),
                       figure_text(row.major_faults, "%.1f").c_str(),
                       figure_text(row.swapins, "%.1f").c_str(),
                       share_text(row.swapin_wait).c_str(), share_text(row.thrashing_wait).c_str());
}

const char* const figure_heading = "  swap kB  change kB  majflt/s  swapin/s swapin wait thrashing";

void append_process_rows(std::string& out, const ActivityView& view) {
    append_format(out, "%7s %-20s %s\n", "pid", "name", figure_heading);
    // The name is cut to 20 bytes before masking, and the precision in the format holds the masked
    // text to 20 bytes too, so the figures stay aligned.
    for (const ActivityRow& row : view.rows)
        append_format(out, "%7d %-20.20s %s\n", row.pid,
                      mask_control_bytes(std::string_view(row.name).substr(0, 20)).c_str(),
                      figure_columns(row).c_str());
}

void append_group_rows(std::string& out, const ActivityView& view) {
    // Decides both the extra headings and the extra row fields, which must appear together. The
    // key comes last in heading and row, so its varying length shifts no column.
    const bool cgroup = view.kind == GroupKey::cgroup;
    std::string line = std::string(figure_heading) + " processes";
    if (cgroup) line += " cg in kB/s cg out kB/s cg majflt/s   some   full";
    out += line + "  " + group_key_word(view.kind) + "\n";
    for (const ActivityRow& row : view.rows) {
        line = figure_columns(row) + format_line(" %9zu", row.processes);
        if (cgroup)
            append_format(line, " %10s %11s %11s %6s %6s",
                          figure_text(row.cgroup_swapin_kb, "%.0f").c_str(),
                          figure_text(row.cgroup_swapout_kb, "%.0f").c_str(),
                          figure_text(row.cgroup_major_faults, "%.1f").c_str(),
                          pressure_text(row.cgroup_pressure.some).c_str(),
                          pressure_text(row.cgroup_pressure.full).c_str());
        // Cut before masking, so a character cut in half cannot leave a raw C1 byte behind.
        line += "  " + mask_control_bytes(std::string_view(row.key).substr(0, group_key_shown));
        out += line + "\n";
    }
}

// Gives a whole line with its newline, or an empty string when delay accounting is readable, so
// the caller can append it without a check.
const char* delay_note(DelayState state) {
    switch (state) {
    case DelayState::not_permitted:
        return "-: swap-ins and their wait need delay accounting, which only root or "
               "CAP_NET_ADMIN may read\n";
    case DelayState::off:
        return "-: swap-ins and their wait need delay accounting, which is off; turn it on "
               "with: sysctl kernel.task_delayacct=1\n";
    case DelayState::not_permitted_off:
        return "-: swap-ins and their wait need delay accounting, which only root or "
               "CAP_NET_ADMIN may read, and which is off; turn it on with: sysctl "
               "kernel.task_delayacct=1\n";
    case DelayState::unavailable:
        return "-: swap-ins and their wait need delay accounting, which this kernel does not "
               "offer (no taskstats)\n";
    case DelayState::readable:
        break;
    }
    return "";
}

}  // namespace

void render_activity_text(std::string& out, const ActivityView& view) {
    append_host_line(out, view);
    if (view.active == 0) {
        // This line comes even when top_n is 0. With some activity and top_n 0, neither it nor a
        // table is written.
        out += "quiet: no process that holds swap faulted or changed its swap in the interval\n";
    } else if (view.top_n > 0) {
        if (view.kind == GroupKey::process)
            append_process_rows(out, view);
        else
            append_group_rows(out, view);
    }
    // The notes follow in every case, after the quiet line too.
    out += delay_note(view.delays);
    if (view.delays_not_kept > 0)
        append_format(out,
                      "-: delay accounting keeps no numbers for a process started while it was "
                      "off (%zu shown)\n",
                      view.delays_not_kept);
}
