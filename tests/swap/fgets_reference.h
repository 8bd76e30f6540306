// The straightforward readings our parsers must match byte for byte: fgets with a 512-byte
// line buffer, and sscanf on each line.
#pragma once

#include <string>

#include "swap/read/swap_entry.h"

// Name and swap_kb of the status file at path, read line by line with fgets and sscanf.
SwapEntry reference_status(const std::string& path);

// The kB of pid in the cache file at path as a line-by-line fgets + sscanf("%d %ld %lld")
// lookup finds it; -1 when absent, or when start (if not -1) and the line's third number (if
// there and not negative) differ.
long reference_lookup(const std::string& path, int pid, long long start = -1);
