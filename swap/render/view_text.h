// A console view as the fixed-width text both faces show.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "swap/model/console_view.h"

// "total swap in use by processes: N kB (M processes using swap)", the first line of every view;
// with proportional it says "total proportional swap ...", so a pasted report tells which.
void append_total_line(std::string& out, long total_kb, std::size_t processes, bool proportional);

// The row suffix for swap_kb against prev_kb (negative: none): " new", " =", " ▲ +N kB" or
// " ▼ -N kB".
std::string trend_mark_text(long swap_kb, long prev_kb);

// The closing line that explains the " *" mark: unread of processes had no proportional number.
void append_pss_note(std::string& out, std::size_t unread, std::size_t processes);

// The bytes of a key that a row shows: with the columns, a row stays well within the 8192-byte
// line every report line is formatted into.
constexpr std::size_t group_key_shown = 4096;

// Appends the view to out: the total line; for processes a "%6d %-20.20s %8ld kB" row each
// (the first 20 bytes of the name, control bytes as '?'), with a trend its mark; for groups,
// unless top_n <= 0 leaves no row, the column line and a row each: held kB (with pss, "pss
// kB"), processes, for cgroups the charged kB ("-" unknown), with a trend the change, and the
// key last, shown with control bytes as '?' and cut to group_key_shown bytes. With pss a row
// whose number is not proportional ends in " *", and the note closes the view.
void render_view_text(std::string& out, const ConsoleView& view);
