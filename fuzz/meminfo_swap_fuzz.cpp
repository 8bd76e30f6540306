// The swap figures of a meminfo text against a plain model: the key is the text before the
// first colon, the value what strtol reads after it (0 or more); the last such line wins.
#include <cstring>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_lines.h"
#include "swap/read/host_swap_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    const char* keys[] = {"SwapTotal", "SwapFree", "SwapCached", "Zswap", "Zswapped"};
    MeminfoFigure want[5];
    for (const std::string& line : model_lines(text)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const char* start = line.c_str() + colon + 1;
        char* end = nullptr;
        long value = std::strtol(start, &end, 10);
        if (end == start || value < 0) continue;
        for (int k = 0; k < 5; ++k)
            if (line.substr(0, colon) == keys[k]) want[k] = {true, value};
    }
    MeminfoSwap got = parse_meminfo_swap(text);
    const MeminfoFigure* figures[] = {&got.swap_total, &got.swap_free, &got.swap_cached, &got.zswap,
                                      &got.zswapped};
    for (int k = 0; k < 5; ++k) {
        FUZZ_CHECK(figures[k]->present == want[k].present);
        FUZZ_CHECK(figures[k]->kb == want[k].kb);
    }
    return 0;
}
