// Decimal numbers read the way atoi and scanf's %d / %ld read them, but with a defined result
// when the digits overflow: the value saturates at the type's limit instead.
#pragma once

#include <climits>
#include <cstddef>
#include <string_view>

// At text[pos]: optional C-locale white space, an optional sign, then at least one decimal
// digit. On success stores the value (saturated to the range of long), moves pos past the
// digits and returns true; without a digit returns false and leaves pos and value alone.
bool scan_decimal_long(std::string_view text, std::size_t& pos, long& value);

// Like scan_decimal_long, saturated to the range of int.
bool scan_decimal_int(std::string_view text, std::size_t& pos, int& value);

// digits as a whole: only '0'..'9', at least one, no sign or blank, at most max. False, leaving
// value alone, for anything else.
bool parse_digits(std::string_view digits, unsigned long long max, unsigned long long& value);

// atoi: the leading number of text, 0 when there is none; saturates at INT_MIN / INT_MAX.
int atoi_saturating(std::string_view text);

// The white space of the C locale: blank, \t, \n, \v, \f, \r.
inline bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// a + b, held at LONG_MAX or LONG_MIN instead of overflowing.
inline long add_saturating(long a, long b) {
    long sum;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? LONG_MAX : LONG_MIN;
}
