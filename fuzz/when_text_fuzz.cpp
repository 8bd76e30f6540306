// The WHEN forms of --since, --until and --at, which the user types: a moment parse_when
// accepts prints back as the text it came from (a date and time, or today's time), a time back
// from now is now less its count of units, and a refused text leaves the moment alone.
#include <cstdlib>
#include <ctime>
#include <string>

#include "fuzz/fuzz_check.h"
#include "history/when_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool utc = (setenv("TZ", "UTC", 1), tzset(), true);
    (void)utc;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::time_t now = 1799020800 + 5 * 3600 + 17;
    std::time_t when = -7;
    if (!parse_when(text, now, when)) {
        FUZZ_CHECK(when == -7);
        return 0;
    }
    const std::string shown = format_when(when);
    if (text.size() == 16) {
        FUZZ_CHECK(shown == text);
    } else if (text.size() == 5 && text[2] == ':') {
        FUZZ_CHECK(shown == "2027-01-04 " + text);
    } else {
        FUZZ_CHECK(text[0] == '-');
        const char unit = text.back();
        const long long seconds = unit == 'm' ? 60 : unit == 'h' ? 3600 : 86400;
        FUZZ_CHECK(unit == 'm' || unit == 'h' || unit == 'd');
        const long long count = std::atoll(text.c_str() + 1);
        FUZZ_CHECK(static_cast<long long>(when) == now - count * seconds);
    }
    return 0;
}
