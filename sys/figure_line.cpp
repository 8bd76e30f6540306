#include "sys/figure_line.h"

#include <climits>

#include "sys/decimal.h"

bool split_figure_line(std::string_view line, std::string_view& key, long& value) {
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) return false;
    std::size_t pos = colon + 1;
    if (!scan_decimal_long(line, pos, value)) return false;
    key = line.substr(0, colon);
    return true;
}

bool split_counter_line(std::string_view line, std::string_view& name, unsigned long long& value) {
    const std::size_t blank = line.find(' ');
    if (blank == 0 || blank == std::string_view::npos) return false;
    if (!parse_digits(line.substr(blank + 1), ULLONG_MAX, value)) return false;
    name = line.substr(0, blank);
    return true;
}
