// pagelore --logic activity [-n N] [--interval S] [--count C] [--by KEY] [--json]: who moved
// pages in and out of swap, and who waited on it, over an interval: reads at the start and
// again S seconds later, prints one report for that interval, and with --count as many as
// asked, S seconds apart like vmstat (0: until SIGINT or SIGTERM, which end it between two
// reports with status 0).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "swap/model/group_key.h"
#include "swap/read/activity_counters.h"

struct ActivityArgs {
    int top_n = 10;
    double interval = 5;           // seconds, > 0 and finite
    unsigned long long count = 1;  // reports; 0 until stopped
    GroupKey by = GroupKey::process;
    bool json = false;
    std::string error;  // empty: valid; else the usage message, status 2
};

ActivityArgs parse_activity_args(const std::vector<std::string>& args);

// The edges of a run that a test replaces: the clock, the wait between readings, where each
// report goes and how delay accounting is asked (unset: the kernel has none to ask).
struct ActivityEdges {
    std::function<double()> now;  // seconds on a clock that never goes back
    // Waits seconds; false when the run was asked to end meanwhile.
    std::function<bool(double seconds)> wait;
    // Writes one whole report; false with error set when it could not.
    std::function<bool(const std::string& report, std::string& error)> emit;
    DelayAsk ask_delays;
};

// The run over roots with edges. Usage errors are status 2, an unreadable /proc status 1, a
// report that could not be written status 1; the reports go through emit, not the result.
RunResult run_activity_with(const std::vector<std::string>& args, const HostRoots& roots,
                            const ActivityEdges& edges);

// The run as the program makes it: the monotonic clock, SIGINT and SIGTERM held back until the
// wait between readings takes them, each report written to standard output whole, delay
// accounting asked over one taskstats socket.
RunResult run_activity_on(const std::vector<std::string>& args, const HostRoots& roots);
