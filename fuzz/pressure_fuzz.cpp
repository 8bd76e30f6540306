// The memory pressure reading against a plain model: a line whose first field is "some" or
// "full" and whose last avg10= and avg300= fields are digits[.digits], read as hundredths in
// 128-bit arithmetic and saturated at LONG_MAX, and whose last total= field, where there is
// one, is plain digits up to ULLONG_MAX; the last such line of each kind wins.
#include <climits>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_lines.h"
#include "swap/read/host_swap_files.h"

namespace {

bool model_hundredths(const std::string& text, bool& ok, long& value) {
    size_t dot = text.find('.');
    std::string whole = text.substr(0, dot);
    std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    ok = !whole.empty() && (dot == std::string::npos || !fraction.empty()) &&
         whole.find_first_not_of("0123456789") == std::string::npos &&
         fraction.find_first_not_of("0123456789") == std::string::npos;
    if (!ok) return false;
    __int128 n = 0;
    for (char c : whole) n = n > LONG_MAX ? n : n * 10 + (c - '0');
    n = n * 100;
    fraction.resize(2, '0');
    n += (fraction[0] - '0') * 10 + (fraction[1] - '0');
    value = n > LONG_MAX ? LONG_MAX : static_cast<long>(n);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    PressureLine want[2];
    for (const std::string& line : model_lines(text)) {
        std::vector<std::string> f = model_fields(line);
        if (f.empty() || (f[0] != "some" && f[0] != "full")) continue;
        PressureLine read;
        bool avg10 = false, avg300 = false;
        for (size_t i = 1; i < f.size(); ++i) {
            if (f[i].compare(0, 6, "avg10=") == 0)
                model_hundredths(f[i].substr(6), avg10, read.avg10_hundredths);
            else if (f[i].compare(0, 7, "avg300=") == 0)
                model_hundredths(f[i].substr(7), avg300, read.avg300_hundredths);
            else if (f[i].compare(0, 6, "total=") == 0)
                read.total_present = model_counter(f[i].substr(6), read.total_us);
        }
        if (!avg10 || !avg300) continue;
        read.present = true;
        want[f[0] == "full"] = read;
    }
    MemoryPressure got = parse_memory_pressure(text);
    const PressureLine* lines[] = {&got.some, &got.full};
    for (int k = 0; k < 2; ++k) {
        FUZZ_CHECK(lines[k]->present == want[k].present);
        if (!want[k].present) continue;
        FUZZ_CHECK(lines[k]->avg10_hundredths == want[k].avg10_hundredths);
        FUZZ_CHECK(lines[k]->avg300_hundredths == want[k].avg300_hundredths);
        FUZZ_CHECK(lines[k]->total_present == want[k].total_present);
        if (want[k].total_present) FUZZ_CHECK(lines[k]->total_us == want[k].total_us);
    }
    return 0;
}
