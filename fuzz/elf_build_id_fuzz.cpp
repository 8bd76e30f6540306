// The build id reader on any first bytes of a file: it never reads outside them, a build id it
// returns is lowercase hex of bytes that follow a "GNU" note name in them, and a refusal says
// which of its three kinds it is.
#include <string>
#include <string_view>

#include "app/elf_build_id.h"
#include "fuzz/fuzz_check.h"

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view head(reinterpret_cast<const char*>(data), size);
    std::string id, why;
    if (!elf_build_id(head, id, why)) {
        FUZZ_CHECK(why == "not an ELF file" || why == "not an ELF file for this machine" ||
                   why == "no build id");
        return 0;
    }
    FUZZ_CHECK(!id.empty() && id.size() % 2 == 0);
    std::string bytes("GNU", 4);
    for (size_t i = 0; i < id.size(); i += 2) {
        const int high = hex_value(id[i]), low = hex_value(id[i + 1]);
        FUZZ_CHECK(high >= 0 && low >= 0);
        bytes += static_cast<char>(high << 4 | low);
    }
    FUZZ_CHECK(head.substr(0, 4) ==
               "\x7f"
               "ELF");
    FUZZ_CHECK(head.find(bytes) != std::string_view::npos);
    return 0;
}
