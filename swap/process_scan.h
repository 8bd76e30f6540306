// The walk over the kernel's process table: who holds swap, and how much in all.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <string>
#include <vector>

#include "swap/swap_entry.h"

// Appends one entry per process with at least 1 kB in swap (in directory order) to entries,
// and adds every readable process's VmSwap to total_kb. root is the process table to walk
// ("/proc" for the program; tests pass a fixture tree). False, with errno set, only when root
// itself cannot be opened; processes that vanish or cannot be read are skipped.
// On a busy host the status files are read by a few short-lived workers (see scan_worker_count);
// the result is the same as one thread's, and every worker is joined before the call returns.
bool scan_processes(std::vector<SwapEntry>& entries, long& total_kb,
                    const std::string& root = "/proc");

// Starts a worker thread as pthread_create does (0 on success, else an error number). The
// attributes, when given, name the one CPU the worker is created on.
using ScanWorkerStart = int (*)(pthread_t* thread, const pthread_attr_t* attr, void* (*run)(void*),
                                void* arg);

// How a scan splits its work: workers 0 picks the count from the table's size; 1 reads every
// file on the caller's thread; more lets workers - 1 threads (no more than the table has
// processes) and the caller take the table's slices one at a time. A worker that may not be
// created on its CPU is started without one; when a thread cannot be started at all, the
// others read its share.
struct ScanPlan {
    int workers = 0;
    ScanWorkerStart start = nullptr;  // null: pthread_create
};

bool scan_processes(std::vector<SwapEntry>& entries, long& total_kb, const std::string& root,
                    const ScanPlan& plan);

// Workers for a table of this many processes on usable_cpus CPUs: 1 below a threshold, then
// one per scan_processes_per_worker processes, at most scan_max_workers and usable_cpus.
// Measured with bench/console/split.sh: 3 workers take 0.54 to 0.71 of one's time from about
// 250 processes on, but an idle desktop has about 200 and gains nothing it would notice, so
// threads start at 300; slices of 100 processes already gain; past 8 workers the kernel's
// own work on the process table leaves little more to gain.
constexpr std::size_t scan_threaded_from = 300;
constexpr std::size_t scan_processes_per_worker = 100;
constexpr int scan_max_workers = 8;
// Processes per slice: small enough that readers held up by a busy CPU leave their share to
// the others and start while the table is still being listed.
constexpr std::size_t scan_slice_processes = 64;
int scan_worker_count(std::size_t processes, int usable_cpus);

// The CPUs this process may run on (sched_getaffinity), at least 1.
int usable_cpu_count();
