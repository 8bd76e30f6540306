// The kernel's counters of swap activity, read at each reading of an activity report: the
// host's, each holder's (major faults, delay accounting) and each cgroup's own. Two readings
// apart give the rates; parsers take text, readers the host's trees.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "swap/model/host_figures.h"
#include "swap/read/group_keys.h"
#include "swap/read/host_roots.h"
#include "swap/read/swap_entry.h"
#include "swap/read/taskstats_reply.h"

// The host's: pages swapped in and out (/proc/vmstat), swap total and free (/proc/meminfo),
// memory pressure (/proc/pressure/memory), and the time since boot in clock ticks
// (/proc/uptime), which tells a process that started after this reading.
struct HostCounters {
    VmstatSwaps swaps;
    MeminfoSwap meminfo;
    bool pressure_read = false;
    MemoryPressure pressure;
    long long uptime_ticks = -1;
};

HostCounters read_host_counters(const HostRoots& roots);

// The seconds since boot of a /proc/uptime text (its first field, digits[.digits]) in ticks
// of ticks_per_second, rounded down. False for any other text.
bool parse_uptime_ticks(std::string_view text, long ticks_per_second, long long& ticks);

// kernel.task_delayacct as <proc>/sys/kernel/task_delayacct gives it: false only for a "0";
// a kernel without the setting counts whenever it has accounting at all.
bool delay_accounting_on(const std::string& proc_root);

// Asks delay accounting for thread group tgid (see ask_taskstats); the program asks the kernel
// over a taskstats socket, tests answer themselves.
using DelayAsk = std::function<TaskstatsReply(std::uint32_t tgid, TaskDelays& delays, int& error)>;

// One holder's counters at a reading.
struct ProcessCounters {
    bool stat_read = false;
    unsigned long long major_faults = 0;
    long long start_time = -1;  // field 22 of its stat, clock ticks after boot
    bool delays_read = false;
    // The kernel gives a process its delay record when it starts, and only while accounting is
    // on: a process started before that answers with zeros forever. One with major faults but
    // no wait for block I/O, swap-in or thrashing ever is taken for such a one.
    bool delays_not_kept = false;
    TaskDelays delays;
};

// The counters of each entry, in its order: one read of <proc>/<pid>/stat each and, where ask
// is set, the thread group's delay accounting. The first refusal (EPERM, only root or
// CAP_NET_ADMIN may ask) sets refused and stops the asking, as every other answer would be the
// same; once refused, nothing is asked.
std::vector<ProcessCounters> read_process_counters(const std::vector<SwapEntry>& entries,
                                                   const std::string& proc_root,
                                                   const DelayAsk& ask, bool& refused);

// A cgroup's own counters: pages swapped in and out (pswpin/pswpout of memory.stat, v2 on
// newer kernels), major faults (pgmajfault of memory.stat) and its memory pressure (v2
// memory.pressure); each only where the kernel gave it.
struct CgroupCounters {
    bool swaps = false;
    unsigned long long pswpin = 0, pswpout = 0;
    bool major_faults_read = false;
    unsigned long long major_faults = 0;
    bool pressure_read = false;
    MemoryPressure pressure;
};

// The counters of a memory.stat text; a later line wins. pswpin and pswpout count only as a
// pair.
void parse_memory_stat_counters(std::string_view text, CgroupCounters& counters);

// The counters of the cgroup at path (see cgroup_file); nothing read where it is not there.
CgroupCounters read_cgroup_counters(const CgroupMount& mount, const std::string& path);
