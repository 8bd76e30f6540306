#include "swap/render/view_text.h"

#include <cstdio>

#include "sys/line_format.h"
#include "swap/render/terminal_text.h"

namespace {

// The change column is this wide, so that the usual marks line up; a longer one still
// leaves blanks before the key.
constexpr std::size_t change_columns = 14;

// Columns a terminal gives text of our own making: ASCII and the two arrows.
std::size_t columns_of(const std::string& text) {
    std::size_t columns = 0;
    for (unsigned char c : text) columns += (c & 0xC0) != 0x80;
    return columns;
}

std::string padded(std::string text, std::size_t columns) {
    std::size_t have = columns_of(text);
    if (have < columns) text.append(columns - have, ' ');
    return text;
}

// The change column's text: the report's trend mark without its leading blank, or "gone".
std::string change_text(const ViewRow& row) {
    if (row.mark == GroupMark::gone) return "gone";
    return trend_mark_text(row.kb, row.prev_kb).substr(1);
}

// The name column shows the first 20 bytes; they are masked after cutting, so a character cut
// in half cannot leave a raw C1 byte behind. A bidirectional control that the cut splits is
// no longer one (its continuation bytes become '?'); a whole one becomes a single '?', so the
// column never grows past the 20 bytes it was cut to.
void append_process_rows(std::string& out, const ConsoleView& view) {
    for (const ViewRow& row : view.rows) {
        std::string suffix = view.trend ? trend_mark_text(row.kb, row.prev_kb) : std::string();
        if (view.pss && !row.proportional) suffix += " *";
        append_format(out, "%6d %-20.20s %8ld kB%s\n", row.pid,
                      mask_control_bytes(std::string_view(row.name).substr(0, 20)).c_str(), row.kb,
                      suffix.c_str());
    }
}

void append_group_rows(std::string& out, const ConsoleView& view) {
    if (view.top_n <= 0 && view.rows.empty()) return;
    const bool cgroup = view.kind == GroupKey::cgroup;
    std::string line = view.pss ? "    pss kB  processes" : "   held kB  processes";
    if (cgroup) line += "  charged kB";
    if (view.trend) line += "  " + padded("change", change_columns);
    out += line + "  " + group_key_word(view.kind) + "\n";
    for (const ViewRow& row : view.rows) {
        line = format_line("%10ld  %9zu", row.kb, row.processes);
        if (cgroup) {
            std::string charge = row.charged_kb < 0 ? "-" : std::to_string(row.charged_kb);
            append_format(line, "  %10s", charge.c_str());
        }
        if (view.trend) line += "  " + padded(change_text(row), change_columns);
        // Cut before masking, so a character cut in half cannot leave a raw C1 byte behind.
        line += "  " + mask_control_bytes(std::string_view(row.key).substr(0, group_key_shown));
        if (view.pss && !row.proportional) line += " *";
        out += line + "\n";
    }
}

}  // namespace

void append_total_line(std::string& out, long total_kb, std::size_t processes, bool proportional) {
    append_format(out, "total %sswap in use by processes: %ld kB (%zu processes using swap)\n",
                  proportional ? "proportional " : "", total_kb, processes);
}

std::string trend_mark_text(long swap_kb, long prev_kb) {
    char mark[64];
    // Differences as unsigned: prev_kb is not negative here, so they always fit.
    unsigned long now = static_cast<unsigned long>(swap_kb);
    unsigned long before = static_cast<unsigned long>(prev_kb);
    if (prev_kb < 0)
        std::snprintf(mark, sizeof mark, " new");
    else if (prev_kb < swap_kb)
        std::snprintf(mark, sizeof mark, " \xE2\x96\xB2 +%lu kB", now - before);
    else if (prev_kb > swap_kb)
        std::snprintf(mark, sizeof mark, " \xE2\x96\xBC -%lu kB", before - now);
    else
        std::snprintf(mark, sizeof mark, " =");
    return mark;
}

void append_pss_note(std::string& out, std::size_t unread, std::size_t processes) {
    append_format(out,
                  "* VmSwap, not proportional: smaps_rollup could not be read (%zu of %zu "
                  "processes)\n",
                  unread, processes);
}

void render_view_text(std::string& out, const ConsoleView& view) {
    append_total_line(out, view.total_kb, view.processes, view.pss);
    if (view.kind == GroupKey::process)
        append_process_rows(out, view);
    else
        append_group_rows(out, view);
    // The total counts the whole VmSwap of every such process, shown or not.
    if (view.pss && view.not_proportional > 0)
        append_pss_note(out, view.not_proportional, view.processes);
}
