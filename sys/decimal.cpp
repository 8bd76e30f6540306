/*
 * Reads decimal text with a defined result for any length of digits. The scanning functions clamp
 * at the limits of their type, the int and atoi forms building on the long one, while parse_digits
 * rejects a number above its maximum.
 */
#include "sys/decimal.h"

#include <climits>

bool scan_decimal_long(std::string_view text, std::size_t& pos, long& value) {
    std::size_t i = pos;
    while (i < text.size() && is_c_space(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;

    // Accumulate the magnitude unsigned, capped just above what long can hold.
    const unsigned long limit = static_cast<unsigned long>(LONG_MAX) + (negative ? 1UL : 0UL);
    unsigned long magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        unsigned digit = static_cast<unsigned>(text[i] - '0');
        // Tested before multiplying, so the product cannot wrap. Once at limit, magnitude stays
        // there while the remaining digits are still consumed.
        if (magnitude > (limit - digit) / 10)
            magnitude = limit;
        else
            magnitude = magnitude * 10 + digit;
    }
    // The magnitude of LONG_MIN does not fit in a long, so it is never negated.
    if (negative)
        value = magnitude == limit ? LONG_MIN : -static_cast<long>(magnitude);
    else
        value = static_cast<long>(magnitude);
    pos = i;
    return true;
}

bool scan_decimal_int(std::string_view text, std::size_t& pos, int& value) {
    long wide = 0;
    if (!scan_decimal_long(text, pos, wide)) return false;
    value = wide > INT_MAX ? INT_MAX : wide < INT_MIN ? INT_MIN : static_cast<int>(wide);
    return true;
}

bool parse_digits(std::string_view digits, unsigned long long max, unsigned long long& value) {
    if (digits.empty()) return false;
    unsigned long long result = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        const unsigned digit = static_cast<unsigned>(c - '0');
        // digit > max comes first because max - digit would wrap. With max 255, "256" fails at its
        // last digit: 25 > (255 - 6) / 10 = 24.
        if (digit > max || result > (max - digit) / 10) return false;
        result = result * 10 + digit;
    }
    value = result;
    return true;
}

int atoi_saturating(std::string_view text) {
    std::size_t pos = 0;
    int value = 0;
    return scan_decimal_int(text, pos, value) ? value : 0;
}
