// What one activity report shows: the host's swap traffic over an interval and the processes
// (or groups) that moved pages in or out, faulted or waited on swap-in during it, ranked. Built
// from two readings; the text, JSON and metrics renderers only print it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "swap/model/group_key.h"
#include "swap/model/host_figures.h"

// A figure over the interval: per second, or a share of the interval; unknown shows as "-".
struct ActivityFigure {
    bool known = false;
    double value = 0;
};

// Whether delay accounting gave the swap-in columns, and why not.
enum class DelayState {
    readable,
    not_permitted,      // not root and no CAP_NET_ADMIN
    off,                // kernel.task_delayacct is 0
    not_permitted_off,  // both
    unavailable,        // the kernel has no taskstats family
};

struct ActivityHost {
    ActivityFigure swapin_kb, swapout_kb;  // kB per second, /proc/vmstat pswpin and pswpout
    bool used_known = false;
    long used_kb = 0;  // at the second reading
    long used_change_kb = 0;
    MemoryPressure pressure;  // at the second reading; its lines present where read
};

struct ActivityRow {
    int pid = 0;                  // process rows
    std::string name;             // process rows: the first word of the name
    std::string key;              // group rows: as read, vanished_key for a holder gone before that
    std::string data_name;        // the whole name or key as the process was given it (JSON)
    std::size_t processes = 0;    // group rows: the processes summed
    long kb = 0;                  // swap at the second reading
    long change_kb = 0;           // since the first
    ActivityFigure major_faults;  // per second
    ActivityFigure swapins;       // per second, delay accounting
    ActivityFigure swapin_wait;   // share of the interval its threads waited on swap-in
    ActivityFigure thrashing_wait;  // the same for thrashing, where the kernel counts it
    bool delays_not_kept = false;   // process rows: started while accounting was off
    // cgroup rows: the kernel's own counters of the cgroup
    ActivityFigure cgroup_swapin_kb, cgroup_swapout_kb;  // kB per second
    ActivityFigure cgroup_major_faults;                  // per second
    MemoryPressure cgroup_pressure;                      // memory.pressure at the second reading
};

struct ActivityView {
    GroupKey kind = GroupKey::process;
    double seconds = 0;  // the interval as measured between the readings
    int top_n = 10;
    ActivityHost host;
    DelayState delays = DelayState::readable;
    std::vector<ActivityRow> rows;    // in the order shown, at most top_n
    std::size_t active = 0;           // rows with activity, shown or not
    std::size_t delays_not_kept = 0;  // shown processes that accounting keeps no numbers for
};

// What the metrics carry of activity: the kernel's counters as they stand, for Prometheus to
// take rates of. A holder's, for the largest holders.
struct ProcessCounterRow {
    int pid = 0;
    std::string name;  // the whole name, as the swap family's series carry it
    bool faults_known = false;
    unsigned long long major_faults = 0;
    bool delays_known = false;  // delay accounting is readable, on, and kept for it
    unsigned long long swapins = 0;
    double swapin_wait_seconds = 0;
};

// A cgroup's own, where its files have them.
struct CgroupCounterRow {
    std::string label;  // the cgroup as a label value
    bool swaps = false;
    unsigned long long swapins = 0, swapouts = 0;  // pages
    MemoryPressure pressure;                       // its totals, where given
};
