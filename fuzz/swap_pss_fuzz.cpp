// The SwapPss reading of an smaps_rollup text against a plain model: the last "SwapPss:" line
// whose value strtol reads as 0 or more.
#include <cstring>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_lines.h"
#include "swap/read/swap_pss.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    bool want_found = false;
    long want = 0;
    for (const std::string& line : model_lines(text)) {
        if (line.compare(0, 8, "SwapPss:") != 0) continue;
        const char* start = line.c_str() + 8;
        char* end = nullptr;
        long value = std::strtol(start, &end, 10);
        if (end == start || value < 0) continue;
        want = value;
        want_found = true;
    }
    long got = -7;
    bool found = parse_swap_pss(text, got);
    FUZZ_CHECK(found == want_found);
    FUZZ_CHECK(found ? got == want : got == -7);
    return 0;
}
