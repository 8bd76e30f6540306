#include "swap/read/stat_fields.h"

#include <climits>

#include "sys/decimal.h"

bool stat_number(std::string_view stat_text, int field, unsigned long long max,
                 unsigned long long& value) {
    const std::size_t close = stat_text.rfind(')');
    if (close == std::string_view::npos || field < 3) return false;
    // Field 3 is the first after the name; fields are separated by single blanks.
    std::size_t pos = close + 1;
    for (int at = 3; at <= field; ++at) {
        if (pos >= stat_text.size() || stat_text[pos] != ' ') return false;
        const std::size_t begin = pos + 1;
        std::size_t end = stat_text.find_first_of(" \n", begin);
        if (end == std::string_view::npos) end = stat_text.size();
        if (at == field) return parse_digits(stat_text.substr(begin, end - begin), max, value);
        pos = end;
    }
    return false;
}

bool parse_major_faults(std::string_view stat_text, unsigned long long& faults) {
    return stat_number(stat_text, 12, ULLONG_MAX, faults);
}
