// The "Key: value" lines of the kernel's figure files (/proc/meminfo and the like), one parser
// for every reader of them; each reader keeps its own rule for which lines it takes.
#pragma once

#include <initializer_list>
#include <string_view>

// key is the text before the first ':', not empty; value the decimal number after it, as
// scan_decimal_long reads it (blanks, a sign, digits; saturating). False for any other line.
bool split_figure_line(std::string_view line, std::string_view& key, long& value);

// A counter a reader wants from a counter file (/proc/vmstat, a cgroup's memory.stat): its
// name, where its value goes, and what says that a line gave it.
struct CounterWanted {
    std::string_view name;
    unsigned long long* value;
    bool* found;
};

// Each "name N" line of text (the name, one blank, then only decimal digits that fit 64 bits)
// whose name is wanted sets that counter; a later line wins, other lines are skipped.
void read_counter_lines(std::string_view text, std::initializer_list<CounterWanted> wanted);
