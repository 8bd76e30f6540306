// Filling the summary from the scan and the host's files.
#pragma once

#include "swap/model/swap_summary.h"
#include "swap/read/holder_scan.h"
#include "swap/read/host_roots.h"

// The summary of a scan with proportional swap (see scan_holders) and the host's files under
// roots.proc (meminfo, swaps, pressure/memory) and roots.sys (module/zswap/parameters/enabled,
// block/zram*/disksize and mm_stat; a device whose disksize is 0 is not set up and left out).
// roots.proc's sysvipc/shm and the memory hierarchy under roots.cgroup (see group_cgroups)
// break down what no process holds. A missing file leaves its field unavailable.
void read_swap_summary(const HolderScan& scan, const HostRoots& roots, SwapSummary& summary);
