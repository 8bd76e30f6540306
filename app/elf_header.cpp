/*
 * Compares the identification bytes and the program header entry size with this build's own, so
 * that callers can step through the table in ElfW(Phdr) records.
 */
#include "app/elf_header.h"

#include <cstring>

bool native_elf_header(const ElfW(Ehdr) & header, std::string& why) {
    constexpr unsigned char native_class = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
    constexpr unsigned char native_order =
        __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
    // The magic comes first: without it the fields below mean nothing.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        why = "not an ELF file";
        return false;
    }
    if (header.e_ident[EI_CLASS] != native_class || header.e_ident[EI_DATA] != native_order ||
        header.e_phentsize != sizeof(ElfW(Phdr))) {
        why = "not an ELF file for this machine";
        return false;
    }
    return true;
}
