// What one console view shows, built once per run: the report by process or a grouped report,
// with the rows a view of -n N shows, their trend, their names and whether each number is
// proportional already decided. The text, JSON and metrics renderers only print it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "swap/model/group_key.h"

// How a row compares with the last run: none without a trend; gone for a group that held
// swap then and holds none now.
enum class GroupMark { none, fresh, same, up, down, gone };

struct ViewRow {
    int pid = 0;            // process rows
    std::string name;       // process rows: the first word of the name, as the status wrote it
    std::string key;        // group rows: as read, vanished_key for a holder gone before that
    std::string data_name;  // the name or key as the process was given it, for JSON and metrics
    long kb = 0;            // its swap: VmSwap, or proportional swap where it was read
    std::size_t processes = 0;
    long charged_kb = -1;  // cgroup rows: the kernel's charge; -1 unknown
    long prev_kb = -1;     // with a trend: the last run's kB, -1 none
    GroupMark mark = GroupMark::none;
    bool proportional = true;  // false under --pss where the number is VmSwap: the " *" rows
};

struct ConsoleView {
    GroupKey kind = GroupKey::process;
    long total_kb = 0;
    std::size_t processes = 0;  // those holding swap
    int top_n = 10;
    bool trend = false;
    bool pss = false;                  // the numbers are proportional swap where it was read
    std::size_t not_proportional = 0;  // under --pss: the processes that kept their VmSwap
    std::vector<ViewRow> rows;         // in the order shown
};

// The mark of a number now against the last run's (negative: none): fresh, up, down or same.
GroupMark mark_against(long kb, long prev_kb);
