// The counters an activity report reads, against plain models. A cgroup's memory.stat: each
// line split at its first blank, the value all digits that fit in 64 bits, a later line wins,
// pswpin and pswpout only as a pair. /proc/uptime: its first field digits[.digits] up to 10^12
// seconds, then a blank or the end, read as whole ticks at 100 a second.
#include <regex>
#include <string>

#include "fuzz/fuzz_check.h"
#include "swap/read/activity_counters.h"

namespace {

bool model_number(const std::string& text, unsigned long long& out) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    unsigned __int128 value = 0;
    for (char c : text) {
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > ~0ULL) return false;
    }
    out = static_cast<unsigned long long>(value);
    return true;
}

void check_memory_stat(const std::string& text) {
    unsigned long long in = 0, out = 0, faults = 0;
    bool has_in = false, has_out = false, has_faults = false;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos || blank == 0) continue;
        const std::string name = line.substr(0, blank), value = line.substr(blank + 1);
        if (name == "pswpin") has_in = model_number(value, in) || has_in;
        if (name == "pswpout") has_out = model_number(value, out) || has_out;
        if (name == "pgmajfault") has_faults = model_number(value, faults) || has_faults;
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
    if (want) want = model_number(m[1].str(), whole) && whole <= 1000000000000ULL;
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
