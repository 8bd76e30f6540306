// The walk over the kernel's process table: who holds swap, and how much in all.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "swap/read/swap_entry.h"
#include "sys/share_runner.h"

// Appends one entry per process with at least 1 kB in swap (in directory order) to entries,
// and adds every readable process's VmSwap to total_kb. root is the process table to walk
// ("/proc" for the program; tests pass a fixture tree). False, with errno set, only when root
// itself cannot be opened; processes that vanish or cannot be read are skipped.
// On a busy host the status files are read by a few short-lived workers (see worker_count);
// the result is the same as one thread's, and every worker is joined before the call returns.
bool scan_processes(std::vector<SwapEntry>& entries, long& total_kb,
                    const std::string& root = "/proc");

// How a scan splits its work: workers 0 picks the count from the table's size; 1 reads every
// file on the caller's thread; more lets workers - 1 threads (no more than the table has
// processes) and the caller take the table's slices one at a time. A worker that may not be
// created on its CPU is started without one; when a thread cannot be started at all, the
// others read its share.
struct ScanPlan {
    int workers = 0;
    WorkerStart start = nullptr;  // null: pthread_create
};

bool scan_processes(std::vector<SwapEntry>& entries, long& total_kb, const std::string& root,
                    const ScanPlan& plan);

// Processes per slice: small enough that readers held up by a busy CPU leave their share to
// the others and start while the table is still being listed.
constexpr std::size_t scan_slice_processes = 64;
