// Comparing CSV log files byte for byte, apart from the clock; a child that shows what a
// writer says.
#pragma once

#include <functional>
#include <string>

#include "tests/support/temp_dir.h"

// content with each line's leading timestamp ("2024-05-01T12:00:00Z") replaced by "T", so
// that a whole file can be compared exactly. A line that starts with anything else is kept.
std::string with_timestamps_masked(const std::string& content);

// Runs body in a forked child (as run_in_child) with its standard error going to a file;
// returns what it wrote there, and sets status to the child's exit status.
std::string stderr_of_child(const std::function<int()>& body, int& status);
