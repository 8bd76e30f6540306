// The swap counters of /proc/vmstat against a plain model: each line split at its first blank,
// the value all digits that fit in 64 bits; a later line wins.
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_lines.h"
#include "swap/read/host_swap_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    unsigned long long in = 0, out = 0;
    bool has_in = false, has_out = false;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        const std::string name = line.substr(0, blank), value = line.substr(blank + 1);
        if (name == "pswpin") has_in = model_counter(value, in) || has_in;
        if (name == "pswpout") has_out = model_counter(value, out) || has_out;
    }
    const VmstatSwaps got = parse_vmstat_swaps(text);
    FUZZ_CHECK(got.present == (has_in && has_out));
    if (got.present) FUZZ_CHECK(got.pswpin == in && got.pswpout == out);
    return 0;
}
