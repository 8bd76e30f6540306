// An activity report from two readings of the host: each reading scans the holders and reads
// their counters, the host's and, for the cgroup view, each holder cgroup's; the view joins
// the two, turns the differences into rates over the time between them, and ranks.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "swap/model/activity_view.h"
#include "swap/read/activity_counters.h"
#include "swap/read/host_roots.h"
#include "swap/read/swap_entry.h"

struct ActivityReading {
    double at = 0;                          // seconds on the monotonic clock
    std::vector<SwapEntry> entries;         // the holders, and at a second reading also the first's
                                            // that hold none now (swap_kb 0)
    std::vector<ProcessCounters> counters;  // one per entry
    std::vector<std::string> keys;          // grouped views: one per entry
    HostCounters host;
    std::map<std::string, CgroupCounters> cgroups;  // the cgroup view: by key
};

// What a run reads with: the trees, delay accounting (unset where it cannot be asked) and
// whether that has refused to answer.
struct ActivitySources {
    HostRoots roots;
    DelayAsk ask;
    bool delays_refused = false;
};

// Takes a reading at time at; with before, the holders of that reading that hold no swap now
// are read as well, so a process that brought all its pages back still shows its faults.
// False with errno set only when the process table cannot be opened.
bool take_activity_reading(ActivitySources& sources, GroupKey key, double at,
                           const ActivityReading* before, ActivityReading& reading);

// The report of the interval from first to second: rows for the processes (or keys) with a
// major fault, a swap-in, a wait or a change in swap over it, ranked by swap-in wait where it
// is known, then major faults per second, then the size of the change; the first top_n kept.
// page_kb turns pages into kB. With roots, process rows carry their whole names for JSON.
ActivityView build_activity_view(const ActivityReading& first, const ActivityReading& second,
                                 GroupKey key, int top_n, DelayState delays, long page_kb,
                                 const HostRoots* roots);
