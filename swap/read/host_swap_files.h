// Parsers of the host's own swap figures, each taking a file's text: the swap lines of
// /proc/meminfo, /proc/swaps, /proc/pressure/memory and a zram device's mm_stat.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "swap/model/host_figures.h"

// The figures above from a meminfo text: the key is the text before the first ':' and must
// match exactly; the value is the decimal number after it (0 or more). A later line wins.
MeminfoSwap parse_meminfo_swap(std::string_view text);

// Every line of exactly five blank-separated fields: path, type, size and used (decimal, 0 or
// more), priority (decimal, signed). The heading and other lines are skipped.
std::vector<SwapDevice> parse_swaps(std::string_view text);

// The lines that begin with the word "some" or "full" and carry avg10= and avg300= values of
// the form digits[.digits] (decimals past the second dropped), and total= as plain digits
// where it is there. A later line wins.
MemoryPressure parse_memory_pressure(std::string_view text);

// The first two numbers of an mm_stat text (orig_data_size and compr_data_size, in bytes,
// 0 or more). False when they are not both there.
bool parse_mm_stat(std::string_view text, ZramStat& stat);

// The zswap module's enabled parameter: Y or 1 is on, N or 0 off (the kernel writes Y or N and
// a newline), blanks after it allowed. False for any other text.
bool parse_zswap_enabled(std::string_view text, bool& on);

// A zram device's disksize: one decimal number of bytes, 0 or more, blanks after it allowed;
// 0 is a device that is not set up. False for any other text.
bool parse_zram_disksize(std::string_view text, long& bytes);

// The "pswpin N" and "pswpout N" lines of a /proc/vmstat text: the name, one blank, then only
// decimal digits. A later line wins; present only when both were read.
VmstatSwaps parse_vmstat_swaps(std::string_view text);
