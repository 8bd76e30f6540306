// The zram mm_stat reading against a plain model: its first two fields, read whole by strtol
// as 0 or more, in bytes and shown in kB.
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_lines.h"
#include "swap/read/host_swap_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> f = model_fields(text);
    long original = 0, compressed = 0;
    bool want = f.size() >= 2 && model_whole_number(f[0], original) && original >= 0 &&
                model_whole_number(f[1], compressed) && compressed >= 0;
    ZramStat got{-1, -1};
    FUZZ_CHECK(parse_mm_stat(text, got) == want);
    if (want)
        FUZZ_CHECK(got.original_kb == original / 1024 && got.compressed_kb == compressed / 1024);
    else
        FUZZ_CHECK(got.original_kb == -1 && got.compressed_kb == -1);
    return 0;
}
