// The "Key: value" lines of the kernel's figure files (/proc/meminfo and the like), one parser
// for every reader of them; each reader keeps its own rule for which lines it takes.
#pragma once

#include <string_view>

// key is the text before the first ':', not empty; value the decimal number after it, as
// scan_decimal_long reads it (blanks, a sign, digits; saturating). False for any other line.
bool split_figure_line(std::string_view line, std::string_view& key, long& value);

// A "name N" line of a counter file (/proc/vmstat, a cgroup's memory.stat): the name, one
// blank, then only decimal digits. False for any other line.
bool split_counter_line(std::string_view line, std::string_view& name, unsigned long long& value);
