// The numbers of a /proc/<pid>/stat line: fields counted from 1, the command name (field 2)
// in parentheses that may hold blanks and ')' itself, so fields are counted after the last ')'.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "swap/read/swap_entry.h"

// Field field (3 or more) as a plain decimal number of at most max. False, value untouched,
// when the text has no such field or it is not one.
bool stat_number(std::string_view stat_text, int field, unsigned long long max,
                 unsigned long long& value);

// Field 12, majflt: the major faults of the process so far (file-backed page-ins count as
// well as swap-ins).
bool parse_major_faults(std::string_view stat_text, unsigned long long& faults);

// Calls on(i, text) with the stat line of each entry i that <root>/<pid>/stat gives; an entry
// whose file cannot be opened or read (the process has gone) is skipped. One read each: the
// kernel writes the line whole, and the fields read come within its first few hundred bytes.
void read_each_stat(const std::vector<SwapEntry>& entries, const std::string& root,
                    const std::function<void(std::size_t i, std::string_view text)>& on);
