// Ranking the scanned processes, and how many rows a view of -n N shows.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "swap/read/swap_entry.h"

// Sorts by swap_kb, largest first (ties in no particular order).
void rank_entries(std::vector<SwapEntry>& entries);

// How many of count ranked rows a view of top_n shows: none for 0 or less.
std::size_t shown_rows(int top_n, std::size_t count);

// Ranks entries in place and, with trend set, looks up prev_kb of the rows a report of top_n
// shows, reading the cache at cache_path once. Returns how many rows that is.
std::size_t prepare_report_rows(std::vector<SwapEntry>& entries, int top_n, bool trend,
                                const std::string& cache_path);
