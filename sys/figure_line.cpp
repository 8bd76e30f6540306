/*
 * Parses two line shapes, "key: number" and "name number", without copying any text.
 */
#include "sys/figure_line.h"

#include <climits>

#include "sys/decimal.h"
#include "sys/text_lines.h"

bool split_figure_line(std::string_view line, std::string_view& key, long& value) {
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) return false;
    std::size_t pos = colon + 1;
    if (!scan_decimal_long(line, pos, value)) return false;
    // Set only once the number has been read, and a view into line, so it lives no longer than
    // that buffer. "MemFree: 123 kB" gives "MemFree" and 123.
    key = line.substr(0, colon);
    return true;
}

void read_counter_lines(std::string_view text, std::initializer_list<CounterWanted> wanted) {
    for_each_line(text, [&](std::string_view line) {
        const std::size_t blank = line.find(' ');
        if (blank == 0 || blank == std::string_view::npos) return true;
        unsigned long long value = 0;
        for (const CounterWanted& w : wanted)
            if (line.substr(0, blank) == w.name &&
                parse_digits(line.substr(blank + 1), ULLONG_MAX, value)) {
                *w.value = value;
                *w.found = true;
            }
        return true;
    });
}
