/*
 * Formats into a fixed stack buffer and returns the result as a string; both public functions
 * share format_va.
 */
#include "sys/line_format.h"

#include <cstdarg>
#include <cstdio>

static std::string format_va(const char* format, va_list args) {
    char line[8192];
    int n = std::vsnprintf(line, sizeof line, format, args);
    if (n < 0) return std::string();
    // vsnprintf returns the untruncated length: 9000 is clamped to 8191, the last byte being the
    // terminator.
    return std::string(line, static_cast<std::size_t>(n) < sizeof line ? static_cast<std::size_t>(n)
                                                                       : sizeof line - 1);
}

std::string format_line(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = format_va(format, args);
    va_end(args);
    return line;
}

void append_format(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Formatting finishes before out changes, so an argument may point into out.
    out += format_va(format, args);
    va_end(args);
}
