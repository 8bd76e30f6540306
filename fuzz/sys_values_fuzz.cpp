// The one-value files of /sys the summary reads, against plain models: the zswap module's
// enabled parameter (one of Y, N, 1, 0) and a zram device's disksize (what strtol reads
// whole, 0 or more), each with blanks after the value.
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_lines.h"
#include "swap/read/host_swap_files.h"

namespace {

std::string model_trimmed(std::string text) {
    std::size_t end = text.find_last_not_of(" \t\n\v\f\r");
    return end == std::string::npos ? "" : text.substr(0, end + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    uint8_t choice = in.byte();
    std::string text = in.rest();
    std::string value = model_trimmed(text);
    if (choice % 2 == 0) {
        bool on = false;
        bool read = parse_zswap_enabled(text, on);
        bool known = value == "Y" || value == "N" || value == "1" || value == "0";
        FUZZ_CHECK(read == known);
        if (read) FUZZ_CHECK(on == (value == "Y" || value == "1"));
        return 0;
    }
    long got = -7, want = -7;
    bool read = parse_zram_disksize(text, got);
    bool number = !value.empty() && value.find_first_of(" \t\n\v\f\r") != 0 &&
                  model_whole_number(value, want) && want >= 0;
    FUZZ_CHECK(read == number);
    FUZZ_CHECK(got == (read ? want : -7));
    return 0;
}
