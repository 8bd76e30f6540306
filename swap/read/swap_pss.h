// Proportional swap: a swapped page that several processes share (a parent and the children
// it forked) counts in every one's VmSwap, but only its share in each one's SwapPss. It is read
// from <pid>/smaps_rollup for the processes the scan found holding swap, and only for those.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "swap/read/swap_entry.h"

// The "SwapPss:" value of an smaps_rollup text in kB. False when no line gives a value of 0
// or more; of several such lines the last wins.
bool parse_swap_pss(std::string_view text, long& kb);

// Sets pss_kb of every entry from root/<pid>/smaps_rollup (many by a few workers, see
// read_in_shares). An entry whose file cannot be opened (another user's process when we are not
// root, a process that has gone, a kernel without the file) or gives no value keeps -1.
void read_swap_pss(std::vector<SwapEntry>& entries, const std::string& root);

// The sum of every entry's proportional swap, its VmSwap where that was not read; saturating.
long proportional_total_kb(const std::vector<SwapEntry>& entries);

// How many entries have no proportional number (pss_kb -1).
std::size_t pss_unread_count(const std::vector<SwapEntry>& entries);

// For --pss: swap_kb becomes pss_kb wherever that was read, so ranking, report, trend and
// groups all see the one number. Returns the new total (proportional_total_kb).
long use_proportional_swap(std::vector<SwapEntry>& entries);
