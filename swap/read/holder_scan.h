// The one read of the process table that every view starts from: who holds swap, how much
// in all, how long the walk took and, where the view counts it, each holder's proportional
// swap.
#pragma once

#include <vector>

#include "swap/read/host_roots.h"
#include "swap/read/swap_entry.h"

struct HolderScan {
    std::vector<SwapEntry> entries;  // the processes with at least 1 kB in swap
    long total_kb = 0;               // every readable process's VmSwap
    double seconds = 0;              // the walk and the rollups together
};

// Scans roots.proc and, with proportional, reads the holders' smaps_rollup (pss_kb; -1 where
// it cannot be read). False with errno set only when roots.proc cannot be opened.
bool scan_holders(const HostRoots& roots, bool proportional, HolderScan& scan);
