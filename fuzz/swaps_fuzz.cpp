// The /proc/swaps reading against a plain model: every line of exactly five fields whose
// third and fourth strtol reads whole as 0 or more and whose fifth as an int.
#include <climits>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_lines.h"
#include "swap/read/host_swap_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<SwapDevice> want;
    for (const std::string& line : model_lines(text)) {
        std::vector<std::string> f = model_fields(line);
        SwapDevice d;
        long priority = 0;
        if (f.size() != 5 || !model_whole_number(f[2], d.size_kb) || d.size_kb < 0 ||
            !model_whole_number(f[3], d.used_kb) || d.used_kb < 0 ||
            !model_whole_number(f[4], priority) || priority < INT_MIN || priority > INT_MAX)
            continue;
        d.path = f[0];
        d.type = f[1];
        d.priority = static_cast<int>(priority);
        want.push_back(d);
    }
    std::vector<SwapDevice> got = parse_swaps(text);
    FUZZ_CHECK(got.size() == want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        FUZZ_CHECK(got[i].path == want[i].path && got[i].type == want[i].type);
        FUZZ_CHECK(got[i].size_kb == want[i].size_kb && got[i].used_kb == want[i].used_kb);
        FUZZ_CHECK(got[i].priority == want[i].priority);
    }
    return 0;
}
