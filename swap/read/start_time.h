// When a process started, so that a pid the kernel has given to another process is not
// compared with the one that held it before.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "swap/read/swap_entry.h"

// Field 22 of a /proc/<pid>/stat text (clock ticks after boot), see stat_number. False,
// start_time untouched, when the text has no such field or it is not a plain decimal number.
bool parse_start_time(std::string_view stat_text, long long& start_time);

// Sets start_time of every entry from <root>/<pid>/stat; one that cannot be read or parsed
// (the process has gone) keeps -1. Called on the holders after the scan, not by it, so the
// scan's pass over every process stays as it is.
void read_start_times(std::vector<SwapEntry>& entries, const std::string& root);
