/*
 * Converts between typed moments and time_t. Parsing tries the full date, then a bare clock time,
 * then a distance back from now. The first two meet in local_time, which has mktime do the
 * conversion and checks its answer, while a distance is plain arithmetic. The result is written
 * only as the last step of a success.
 */
#include "history/when_text.h"

#include <cstdio>

namespace {

// Exactly count digits at text[pos].
bool digits_at(std::string_view text, std::size_t pos, std::size_t count, int& value) {
    if (pos + count > text.size()) return false;
    value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

bool parse_clock(std::string_view text, int& hour, int& minute) {
    return text.size() == 5 && digits_at(text, 0, 2, hour) && text[2] == ':' &&
           digits_at(text, 3, 2, minute) && hour < 24 && minute < 60;
}

// The local time of the fields, refused when mktime had to move them (a day past the month's
// end, an hour a change to summer time skips).
bool local_time(int year, int month, int day, int hour, int minute, std::time_t& when) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    // -1 leaves it to mktime to work out whether summer time applies at that moment.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    // 2027-02-30 comes back from mktime as 2 March, so the month differs and the date is refused.
    if (t == static_cast<std::time_t>(-1) || tm.tm_year != year - 1900 || tm.tm_mon != month - 1 ||
        tm.tm_mday != day || tm.tm_hour != hour || tm.tm_min != minute)
        return false;
    when = t;
    return true;
}

bool parse_back(std::string_view text, std::time_t now, std::time_t& when) {
    // Three characters mean at least one between sign and unit, so the loop below runs and can
    // refuse an unknown unit; eleven leave at most nine digits, which count holds without
    // overflow.
    if (text.size() < 3 || text.size() > 11 || text[0] != '-') return false;
    const char unit = text.back();
    const long long seconds = unit == 'm' ? 60 : unit == 'h' ? 3600 : unit == 'd' ? 86400 : 0;
    long long count = 0;
    for (char c : text.substr(1, text.size() - 2)) {
        if (c < '0' || c > '9' || seconds == 0) return false;
        count = count * 10 + (c - '0');
    }
    // For "-90m" back is 90 * 60 = 5400 seconds, taken off now.
    long long back = 0, t = 0;
    if (__builtin_mul_overflow(count, seconds, &back) ||
        __builtin_sub_overflow(static_cast<long long>(now), back, &t))
        return false;
    when = static_cast<std::time_t>(t);
    return true;
}

}  // namespace

bool parse_when(std::string_view text, std::time_t now, std::time_t& when) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    if (text.size() == 16 && digits_at(text, 0, 4, year) && text[4] == '-' &&
        digits_at(text, 5, 2, month) && text[7] == '-' && digits_at(text, 8, 2, day) &&
        text[10] == ' ' && parse_clock(text.substr(11), hour, minute))
        // A year before the epoch has no samples: it is a slip of the keys.
        return year >= 1970 && month >= 1 && day >= 1 &&
               local_time(year, month, day, hour, minute, when);
    if (parse_clock(text, hour, minute)) {
        // The date is today's even when the clock time is still ahead: 03:00 asked at 01:00 lies
        // later the same day.
        std::tm today{};
        if (!localtime_r(&now, &today)) return false;
        return local_time(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday, hour, minute,
                          when);
    }
    return parse_back(text, now, when);
}

std::string format_when(std::time_t when) {
    std::tm tm{};
    char buffer[32];
    // A time that localtime_r cannot break down is shown as its bare count of seconds.
    if (!localtime_r(&when, &tm)) return std::to_string(static_cast<long long>(when));
    return std::string(buffer, std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &tm));
}
