// Ranking the scanned processes and rendering the fixed-width report both faces show.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "swap/swap_entry.h"

// Sorts by swap_kb, largest first (ties in no particular order).
void rank_entries(std::vector<SwapEntry>& entries);

// "total swap in use by processes: N kB (M processes using swap)", the first line of every view;
// with proportional it says "total proportional swap ...", so a pasted report tells which.
void append_total_line(std::string& out, long total_kb, std::size_t processes, bool proportional);

// How many of count ranked rows a view of top_n shows: none for 0 or less.
std::size_t shown_rows(int top_n, std::size_t count);

// Ranks entries in place and, with trend set, looks up prev_kb of the rows a report of top_n
// shows, reading the cache at cache_path once. Returns how many rows that is.
std::size_t prepare_report_rows(std::vector<SwapEntry>& entries, int top_n, bool trend,
                                const std::string& cache_path);

// Ranks entries in place, then appends the total line and up to top_n rows to out. With trend
// set, each row ends in its trend mark against the cache at cache_path, which is read once.
// With proportional set (the numbers are SwapPss, see use_proportional_swap), a row whose
// proportional number could not be read ends in " *", and the note below closes the report.
void format_report(std::string& out, std::vector<SwapEntry>& entries, long total_kb, int top_n,
                   bool trend, const std::string& cache_path, bool proportional = false);

// The closing line that explains the " *" mark: unread of processes had no proportional number.
void append_pss_note(std::string& out, std::size_t unread, std::size_t processes);
