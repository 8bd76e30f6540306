// What the program headers of an ELF file say before anything of it is loaded: how many bytes
// the file must hold for the loader to find every segment it maps, and the names its dynamic
// linking uses. A file cut short is refused here, not met as SIGBUS inside dlopen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Puts the size bytes at offset of the file into out; false when the file does not hold them.
using ReadFileAt = std::function<bool(std::uint64_t offset, std::size_t size, std::string& out)>;

struct ElfLayout {
    // The bytes the file must hold: its header, its program header table and every segment
    // the loader maps from it.
    std::uint64_t needed = 0;
    // Its dynamic string table, as much of it as the file holds; empty when it has none.
    std::string dynamic_strings;
};

// The layout of the ELF file read (this machine's class and byte order). Every read is
// bounded and asked only for offsets that fit in 64 bits. False with why set ("not an ELF
// file", "not an ELF file for this machine", "its program headers are damaged").
bool read_elf_layout(const ReadFileAt& read, ElfLayout& layout, std::string& why);

// Whether name is one whole string of the dynamic string table strings.
bool names_string(std::string_view strings, std::string_view name);
