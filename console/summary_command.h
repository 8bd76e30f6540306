// pagelore --logic summary: the host's swap beside what its processes hold (swap_summary.h),
// so a reader can tell the report's total from free's and swapon's numbers.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"

// args are the words after "summary"; there are none to give: any is status 2. An unreadable
// /proc is status 1 with nothing on standard output.
RunResult run_summary(const std::vector<std::string>& args);

// The same against other trees than the host's (tests point them at fixture trees).
RunResult run_summary_on(const std::vector<std::string>& args, const HostRoots& roots);
