// One sample of the swap history as a record writes it: the host's swap figures at one moment,
// its largest holders and the holders' sums by cgroup, user and name.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "swap/model/group_key.h"

struct HistoryHolder {
    int pid = 0;
    long long start_time = -1;  // clock ticks after boot; with the boot and pid, the process
    std::string name;           // the whole name, the kernel's escaping undone
    std::string user;           // empty: gone before it could be read
    std::string cgroup;         // empty: gone before it could be read
    long kb = 0;
};

struct HistoryGroup {
    GroupKey by = GroupKey::cgroup;  // cgroup, user or name
    std::string key;                 // empty: holders gone before their key could be read
    long kb = 0;
    long processes = 0;
};

struct HistorySample {
    std::time_t taken = 0;
    std::string boot;  // the kernel's boot id; empty where it cannot be read
    bool swap_known = false;
    long swap_total_kb = 0, swap_used_kb = 0;
    bool counters_known = false;
    unsigned long long pswpin = 0, pswpout = 0;
    bool pressure_known = false;
    long some_avg10_hundredths = 0, full_avg10_hundredths = 0;
    long processes = 0;                  // every process holding swap
    long held_kb = 0;                    // the sum of their VmSwap
    std::vector<HistoryHolder> holders;  // the largest first
    std::vector<HistoryGroup> groups;
};
