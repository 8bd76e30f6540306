// The meminfo parse against a plain model: 255-byte fgets pieces, the key up to the first
// colon (1..63 bytes), the number as strtol reads it; the last line of a key wins.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "log/sampler.h"

namespace {

void model_line(const std::string& piece, long figures[3]) {
    std::string line = piece.substr(0, piece.find('\0'));
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 63) return;
    const char* start = line.c_str() + colon + 1;
    char* end = nullptr;
    long value = std::strtol(start, &end, 10);
    if (end == start) return;
    std::string key = line.substr(0, colon);
    const char* keys[3] = {"MemAvailable", "MemFree", "SwapFree"};
    for (int k = 0; k < 3; ++k)
        if (key == keys[k]) figures[k] = value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> got = parse_meminfo(text);

    long figures[3] = {0, 0, 0};
    for (size_t pos = 0; pos < text.size();) {
        size_t length = 0;
        while (pos + length < text.size() && length < 255)
            if (text[pos + length++] == '\n') break;
        model_line(text.substr(pos, length), figures);
        pos += length;
    }
    FUZZ_CHECK(got.size() == 3);
    for (int k = 0; k < 3; ++k) FUZZ_CHECK(got[k] == std::to_string(figures[k]));
    return 0;
}
