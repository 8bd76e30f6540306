// Decimal numbers read as atoi and scanf read them, with a defined result on overflow.
#include <gtest/gtest.h>

#include <climits>

#include "sys/decimal.h"
#include "sys/figure_line.h"

namespace {

// The result is clamped by value, not by the count of digits: 2147483648 gives INT_MAX, while a
// long run of zeros before 12 still gives 12. A blank after the sign ends the number before it
// starts, so "- 5" is 0.
TEST(Decimal, AtoiGivesLeadingNumberAndSaturates) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"42", 42},
        {"  -17", -17},
        {"+3x", 3},
        {"7x", 7},
        {"abc", 0},
        {"", 0},
        {"- 5", 0},
        {"\t\n12", 12},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"-99999999999999999999999", INT_MIN},
        {"0000000000000000000000012", 12},
    };
    for (const Case& c : cases) EXPECT_EQ(atoi_saturating(c.text), c.value) << "'" << c.text << "'";
}

// The end is the position just after the last digit, 3 for " 12 kB". A number out of range is
// still consumed to its last digit, so a caller can go on behind it. Without a digit nothing is
// consumed, not even a lone sign.
TEST(Decimal, LongScanStopsAfterDigitsAndSaturates) {
    struct Case {
        const char* text;
        bool ok;
        long value;
        std::size_t end;
    } cases[] = {
        {" 12 kB", true, 12, 3},
        {"9223372036854775807", true, LONG_MAX, 19},
        {"9223372036854775808", true, LONG_MAX, 19},
        {"-9223372036854775808", true, LONG_MIN, 20},
        {"-9223372036854775809", true, LONG_MIN, 20},
        {"kB", false, 0, 0},
        {"+", false, 0, 0},
    };
    for (const Case& c : cases) {
        std::size_t pos = 0;
        long value = 0;
        EXPECT_EQ(scan_decimal_long(c.text, pos, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(pos, c.end) << c.text;
    }
}

// The last number is too small even for a long, yet it must end at INT_MIN with all 20 characters
// consumed, not wrap on the way to int.
TEST(Decimal, IntScanSaturatesAtTheRangeOfInt) {
    struct Case {
        const char* text;
        bool ok;
        int value;
        std::size_t end;
    } cases[] = {
        {"\v\f\r 8,", true, 8, 5},
        {"2147483648", true, INT_MAX, 10},
        {"-9223372036854775809", true, INT_MIN, 20},
        {"-x", false, -1, 0},
    };
    for (const Case& c : cases) {
        std::size_t pos = 0;
        // Starting from -1 shows that a failed scan leaves the value alone, since a reset to 0
        // would be noticed.
        int value = -1;
        EXPECT_EQ(scan_decimal_int(c.text, pos, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(pos, c.end) << c.text;
    }
}

// Position 7 is the blank after the colon; the scan skips it, reads 12 and stops at 10. Position 3
// is a letter, and the scan does not search ahead for a digit, so it fails and the position stays.
TEST(Decimal, ScanStartsAtTheGivenPosition) {
    std::size_t pos = 7;
    long value = 0;
    EXPECT_TRUE(scan_decimal_long("VmSwap: 12 kB", pos, value));
    EXPECT_EQ(value, 12);
    EXPECT_EQ(pos, 10u);
    pos = 3;
    EXPECT_FALSE(scan_decimal_long("VmSwap: 12 kB", pos, value));
    EXPECT_EQ(pos, 3u);
}

}  // namespace

// Unlike the scans above, the complete text must be digits: a sign, a blank or a trailing letter
// is refused, and so is an empty text. The maximum itself is allowed, and a larger number is
// refused instead of clamped, even when it exceeds what the type can hold.
TEST(Decimal, DigitsAreTakenWholeUpToTheirMaximum) {
    struct Case {
        const char* text;
        unsigned long long max;
        bool ok;
        unsigned long long value;
    } cases[] = {
        {"0", 10, true, 0},
        {"1000", 1000, true, 1000},
        {"1001", 1000, false, 7},
        {"9223372036854775807", 9223372036854775807ULL, true, 9223372036854775807ULL},
        {"9223372036854775808", 9223372036854775807ULL, false, 7},
        {"99999999999999999999999", ~0ULL, false, 7},
        {"", 10, false, 7},
        {"+1", 10, false, 7},
        {" 1", 10, false, 7},
        {"1x", 10, false, 7},
        {"5", 3, false, 7},
    };
    for (const Case& c : cases) {
        // The 7 must survive every refusal, so a caller's default stays in place when the text is
        // bad.
        unsigned long long value = 7;
        EXPECT_EQ(parse_digits(c.text, c.max, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

// An empty key is refused even with a number behind the colon, and so is a key without a number. A
// number that is too large is accepted and clamped to LONG_MAX.
TEST(FigureLine, KeyBeforeTheFirstColonAndTheNumberAfterIt) {
    struct Case {
        const char* line;
        bool ok;
        const char* key;
        long value;
    } cases[] = {
        {"MemFree:        1234 kB", true, "MemFree", 1234},
        {"Zswap:\t-5", true, "Zswap", -5},
        {"a b:c: 7", false, "", 0},  // the number must follow the first colon
        {": 5", false, "", 0},
        {"NoColon 5", false, "", 0},
        {"Key:", false, "", 0},
        {"Huge: 99999999999999999999999", true, "Huge", LONG_MAX},
    };
    for (const Case& c : cases) {
        std::string_view key;
        long value = 0;
        EXPECT_EQ(split_figure_line(c.line, key, value), c.ok) << c.line;
        // After a refusal, key and value are not compared, so callers should use them only when
        // the result is true.
        if (!c.ok) continue;
        EXPECT_EQ(key, c.key) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
    }
}
