// The counters an activity report reads, against plain models. A cgroup's memory.stat: each
// line split at its first blank, the value all digits that fit in 64 bits, a later line wins,
// pswpin and pswpout only as a pair. /proc/uptime: its first field digits[.digits] up to 10^12
// seconds, then a blank or the end, read as whole ticks at 100 a second.
#include <regex>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_lines.h"
#include "swap/read/activity_counters.h"

namespace {

void check_memory_stat(const std::string& text) {
    unsigned long long in = 0, out = 0, faults = 0;
    bool has_in = false, has_out = false, has_faults = false;
    for (const std::string& line : model_lines(text)) {
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos || blank == 0) continue;
        const std::string name = line.substr(0, blank), value = line.substr(blank + 1);
        if (name == "pswpin") has_in = model_counter(value, in) || has_in;
        if (name == "pswpout") has_out = model_counter(value, out) || has_out;
        if (name == "pgmajfault") has_faults = model_counter(value, faults) || has_faults;
    }
    CgroupCounters got;
    parse_memory_stat_counters(text, got);
    FUZZ_CHECK(got.swaps == (has_in && has_out));
    if (got.swaps) FUZZ_CHECK(got.pswpin == in && got.pswpout == out);
    FUZZ_CHECK(got.major_faults_read == has_faults);
    if (has_faults) FUZZ_CHECK(got.major_faults == faults);
}

void check_uptime(const std::string& text) {
    static const std::regex form("([0-9]+)(\\.[0-9]*)?([ \\t\\n\\v\\f\\r][^]*)?");
    std::smatch m;
    bool want = std::regex_match(text, m, form);
    unsigned long long whole = 0;
    if (want) want = model_counter(m[1].str(), whole) && whole <= 1000000000000ULL;
    long long ticks = -1;
    const bool got = parse_uptime_ticks(text, 100, ticks);
    FUZZ_CHECK(got == want);
    if (!got) return;
    // Whole seconds exactly, and the decimals as a part of a second, never a whole one.
    FUZZ_CHECK(ticks / 100 == static_cast<long long>(whole));
    const std::string fraction = m[2].matched ? m[2].str().substr(1) : "";
    const std::string two = (fraction + "00").substr(0, 2);
    FUZZ_CHECK(ticks % 100 == std::stoll(two));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    check_memory_stat(text);
    if (size < 64) check_uptime(text);
    return 0;
}
