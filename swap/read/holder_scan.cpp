/*
 * Runs the scan first, because the proportional figures are read for just the holders it found. A
 * failed scan returns before scan.seconds is set.
 */
#include "swap/read/holder_scan.h"

#include <chrono>

#include "swap/read/process_scan.h"
#include "swap/read/swap_pss.h"

bool scan_holders(const HostRoots& roots, bool proportional, HolderScan& scan) {
    const auto start = std::chrono::steady_clock::now();
    if (!scan_processes(scan.entries, scan.total_kb, roots.proc)) return false;
    if (proportional) read_swap_pss(scan.entries, roots.proc);
    scan.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return true;
}
