// What the history shows for a window: the host's used swap and one row per process (or per
// cgroup, user or name) with how its swap went, in slots of equal time for the sparkline and
// the chart.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "history/history_db.h"
#include "swap/model/group_key.h"

// The slots a window is cut into; the text's sparkline merges them ten at a time.
inline constexpr int history_slots = 240;

struct HistoryRow {
    int pid = 0;                // process rows
    long long start_time = -1;  // process rows
    std::string name;           // process rows: the name of its last sample
    std::string key;            // group rows; empty where the holders were gone before it was read
    long first_kb = 0, last_kb = 0, peak_kb = 0;
    std::time_t first_at = 0, last_at = 0, peak_at = 0;
    long long change_kb = 0;           // last - first
    long long growth_kb_per_hour = 0;  // change over the time from first to last, 0 for one sample
    bool rising = false;               // its swap has been rising up to its last sample, since:
    std::time_t rising_since = 0;      // the sample before the first step up of that rise
    std::vector<long> slots;           // the largest kB in each slot, -1 where it has no sample
};

struct HistoryView {
    std::time_t since = 0, until = 0;
    GroupKey by = GroupKey::process;
    long long samples = 0;
    bool host_known = false;  // some sample had the swap space
    long host_min_kb = 0, host_max_kb = 0;
    std::vector<long> host_slots;  // used swap, the largest in each slot, -1 none
    std::vector<HistoryRow> rows;  // largest growth first, at most top_n
};

// The view of the samples taken from since to until (both included), in the order of their
// time (so a clock that went back is read as it says, not in the order of recording). The
// rows are ranked by growth per hour, then peak, then pid or key, and cut to top_n. False
// with error set to SQLite's text.
bool build_history_view(HistoryDb& history, std::time_t since, std::time_t until, GroupKey by,
                        int top_n, HistoryView& view, std::string& error);

// The slot of a moment of the window (0 to history_slots - 1); also where the chart puts it.
int history_slot(std::time_t since, std::time_t until, std::time_t when);

struct HistoryAtRow {
    int pid = 0;  // process rows
    long long start_time = -1;
    std::string name, user, cgroup;  // process rows
    std::string key;                 // group rows
    long kb = 0;
    long processes = 0;  // group rows
};

struct HistoryAt {
    bool found = false;  // the history has a sample
    std::time_t asked = 0, taken = 0;
    GroupKey by = GroupKey::process;
    bool swap_known = false;
    long swap_total_kb = 0, swap_used_kb = 0;
    long processes = 0;
    long held_kb = 0;
    std::vector<HistoryAtRow> rows;  // largest first, at most top_n
};

// The top holders (or groups) of the sample whose time is nearest to at; of two as near, the
// earlier. False with error set to SQLite's text.
bool build_history_at(HistoryDb& history, std::time_t at, GroupKey by, int top_n, HistoryAt& view,
                      std::string& error);
