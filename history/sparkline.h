// A row of the history as one line of eighths: ▁▂▃▄▅▆▇█, or an ASCII ramp where the terminal
// does not speak UTF-8.
#pragma once

#include <string>
#include <vector>

// One character for each merge slots of slots (-1: no sample, a blank), the largest of them
// scaled from 0 to the largest of all: the peak is the full block.
std::string sparkline(const std::vector<long>& slots, int merge, bool utf8);

// Whether the locale (LC_ALL, else LC_CTYPE, else LANG, the first one set) names UTF-8.
bool locale_is_utf8();
