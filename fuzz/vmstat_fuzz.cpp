// The swap counters of /proc/vmstat against a plain model: each line split at its first blank,
// the value all digits that fit in 64 bits; a later line wins.
#include <string>

#include "fuzz/fuzz_check.h"
#include "swap/read/host_swap_files.h"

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

}  // namespace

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
        if (name == "pswpin") has_in = model_number(value, in) || has_in;
        if (name == "pswpout") has_out = model_number(value, out) || has_out;
    }
    const VmstatSwaps got = parse_vmstat_swaps(text);
    FUZZ_CHECK(got.present == (has_in && has_out));
    if (got.present) FUZZ_CHECK(got.pswpin == in && got.pswpout == out);
    return 0;
}
