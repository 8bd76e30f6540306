// printf-style lines for reports and messages, each cut to 8191 bytes like the fixed
// 8192-byte buffer every line of a console run is formatted into.
#pragma once

#include <string>

std::string format_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

void append_format(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
