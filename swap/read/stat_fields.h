// The numbers of a /proc/<pid>/stat line: fields counted from 1, the command name (field 2)
// in parentheses that may hold blanks and ')' itself, so fields are counted after the last ')'.
#pragma once

#include <string_view>

// Field field (3 or more) as a plain decimal number of at most max. False, value untouched,
// when the text has no such field or it is not one.
bool stat_number(std::string_view stat_text, int field, unsigned long long max,
                 unsigned long long& value);

// Field 12, majflt: the major faults of the process so far (file-backed page-ins count as
// well as swap-ins).
bool parse_major_faults(std::string_view stat_text, unsigned long long& faults);
