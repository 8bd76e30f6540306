// The readers of a module's ELF headers on any bytes. The build id reader, given them as a
// file's first bytes, never reads outside them, a build id it returns is lowercase hex of bytes
// that follow a "GNU" note name (and its padding) in them, and a refusal says which of its three
// kinds it is. The layout reader, given them as a whole file, asks only for bytes at offsets that
// fit, never for more than it bounds itself to, and the size and strings it returns are the file's
// own.
#include <elf.h>
#include <link.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "app/elf_build_id.h"
#include "app/elf_layout.h"
#include "fuzz/fuzz_check.h"

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The layout of the bytes as a whole file.
void check_layout(std::string_view file) {
    auto read = [file](std::uint64_t offset, std::size_t size, std::string& out) {
        // The largest read it makes: the dynamic strings, which it bounds to 4 MiB.
        FUZZ_CHECK(size <= 4 * 1024 * 1024);
        if (offset > file.size() || file.size() - offset < size) return false;
        out.assign(file.substr(offset, size));
        return true;
    };
    ElfLayout layout;
    std::string why;
    if (!read_elf_layout(read, layout, why)) {
        FUZZ_CHECK(why == "not an ELF file" || why == "not an ELF file for this machine" ||
                   why == "its program headers are damaged");
        return;
    }
    FUZZ_CHECK(file.substr(0, 4) ==
               "\x7f"
               "ELF");
    FUZZ_CHECK(layout.needed >= sizeof(ElfW(Ehdr)));
    FUZZ_CHECK(file.find(layout.dynamic_strings) != std::string_view::npos);
    if (names_string(layout.dynamic_strings, "pagelore_gui_entry"))
        FUZZ_CHECK(file.find(std::string_view("pagelore_gui_entry\0", 19)) !=
                   std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view head(reinterpret_cast<const char*>(data), size);
    check_layout(head);
    std::string id, why;
    if (!elf_build_id(head, id, why)) {
        FUZZ_CHECK(why == "not an ELF file" || why == "not an ELF file for this machine" ||
                   why == "no build id");
        return 0;
    }
    FUZZ_CHECK(!id.empty() && id.size() % 2 == 0);
    std::string bytes;
    for (size_t i = 0; i < id.size(); i += 2) {
        const int high = hex_value(id[i]), low = hex_value(id[i + 1]);
        FUZZ_CHECK(high >= 0 && low >= 0);
        bytes += static_cast<char>(high << 4 | low);
    }
    FUZZ_CHECK(head.substr(0, 4) ==
               "\x7f"
               "ELF");
    // The name is padded to 4 bytes, or to 8 in a segment aligned so.
    const std::string_view name("GNU", 4);
    bool follows_name = false;
    for (size_t at = head.find(name); at != std::string_view::npos && !follows_name;
         at = head.find(name, at + 1))
        follows_name = head.substr(at + 4, bytes.size()) == bytes ||
                       (head.size() >= at + 8 && head.substr(at + 8, bytes.size()) == bytes);
    FUZZ_CHECK(follows_name);
    return 0;
}
