// Comparing CSV log files byte for byte, apart from the clock.
#pragma once

#include <string>

// content with each line's leading timestamp ("2024-05-01T12:00:00Z") replaced by "T", so
// that a whole file can be compared exactly. A line that starts with anything else is kept.
std::string with_timestamps_masked(const std::string& content);
