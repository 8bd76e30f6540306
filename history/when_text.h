// The moments --since, --until and --at name: "2027-01-04 03:00" (local time), "03:00" (today,
// local time) or a time back from now, "-90m", "-6h", "-2d".
#pragma once

#include <ctime>
#include <string>
#include <string_view>

// when for text at the time now; false, when untouched, for any other text, a date or time
// that does not exist (2027-02-30, 24:00), a year before 1970 or a distance back past what
// time_t holds.
bool parse_when(std::string_view text, std::time_t now, std::time_t& when);

// "2027-01-04 03:00" in local time, the form parse_when reads back.
std::string format_when(std::time_t when);
