// The walk over the kernel's process table: who holds swap, and how much in all.
#pragma once

#include <string>
#include <vector>

#include "swap/swap_entry.h"

// Appends one entry per process with at least 1 kB in swap (in directory order) to entries,
// and adds every readable process's VmSwap to total_kb. root is the process table to walk
// ("/proc" for the program; tests pass a fixture tree). False, with errno set, only when root
// itself cannot be opened; processes that vanish or cannot be read are skipped.
bool scan_processes(std::vector<SwapEntry>& entries, long& total_kb,
                    const std::string& root = "/proc");
