#include "app/elf_layout.h"

#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "app/elf_header.h"

namespace {

constexpr std::uint64_t no_room = std::numeric_limits<std::uint64_t>::max();

// Bounds on what is read for the names: far above any real library's.
constexpr std::uint64_t dynamic_limit = 64 * 1024;
constexpr std::uint64_t strings_limit = 4 * 1024 * 1024;

template <typename T>
bool read_record(const ReadFileAt& read, std::uint64_t offset, T& out) {
    std::string bytes;
    if (!read(offset, sizeof(T), bytes) || bytes.size() != sizeof(T)) return false;
    std::memcpy(&out, bytes.data(), sizeof(T));
    return true;
}

// offset + size, or false when that does not fit in 64 bits.
bool end_of(std::uint64_t offset, std::uint64_t size, std::uint64_t& end) {
    if (offset > no_room - size) return false;
    end = offset + size;
    return true;
}

// The file offset of the address, through the loaded segment whose file bytes hold it, with
// how many of those bytes follow it there.
bool file_offset_of(const std::vector<ElfW(Phdr)>& segments, std::uint64_t address,
                    std::uint64_t& offset, std::uint64_t& available) {
    for (const ElfW(Phdr) & segment : segments) {
        if (segment.p_type != PT_LOAD || address < segment.p_vaddr ||
            address - segment.p_vaddr >= segment.p_filesz)
            continue;
        // p_offset + p_filesz was checked to fit when the layout's size was taken.
        offset = segment.p_offset + (address - segment.p_vaddr);
        available = segment.p_filesz - (address - segment.p_vaddr);
        return true;
    }
    return false;
}

// The dynamic string table, as far as the file holds it; empty when there is none.
std::string dynamic_strings(const ReadFileAt& read, const std::vector<ElfW(Phdr)>& segments) {
    for (const ElfW(Phdr) & segment : segments) {
        if (segment.p_type != PT_DYNAMIC) continue;
        std::string entries;
        const std::uint64_t size = std::min<std::uint64_t>(segment.p_filesz, dynamic_limit);
        if (!read(segment.p_offset, size / sizeof(ElfW(Dyn)) * sizeof(ElfW(Dyn)), entries))
            return "";
        std::uint64_t address = 0, length = 0;
        bool have_address = false;
        for (std::size_t at = 0; at + sizeof(ElfW(Dyn)) <= entries.size();
             at += sizeof(ElfW(Dyn))) {
            ElfW(Dyn) entry;
            std::memcpy(&entry, entries.data() + at, sizeof entry);
            if (entry.d_tag == DT_NULL) break;
            if (entry.d_tag == DT_STRTAB) {
                address = entry.d_un.d_ptr;
                have_address = true;
            }
            if (entry.d_tag == DT_STRSZ) length = entry.d_un.d_val;
        }
        std::uint64_t offset = 0, available = 0;
        if (!have_address || !file_offset_of(segments, address, offset, available)) return "";
        std::string strings;
        const std::uint64_t wanted = std::min({length, available, strings_limit});
        if (!read(offset, static_cast<std::size_t>(wanted), strings)) return "";
        return strings;
    }
    return "";
}

}  // namespace

bool read_elf_layout(const ReadFileAt& read, ElfLayout& layout, std::string& why) {
    ElfW(Ehdr) header;
    if (!read_record(read, 0, header)) {
        why = "not an ELF file";
        return false;
    }
    if (!native_elf_header(header, why)) return false;
    // At most 65535 entries of 56 bytes: the table's size itself cannot overflow.
    const std::uint64_t table_size = std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr));
    std::uint64_t needed = 0;
    if (!end_of(header.e_phoff, table_size, needed)) {
        why = "its program headers are damaged";
        return false;
    }
    needed = std::max<std::uint64_t>(needed, sizeof header);
    std::vector<ElfW(Phdr)> segments;
    std::string table;
    const bool table_held = read(header.e_phoff, static_cast<std::size_t>(table_size), table);
    if (table_held) {
        segments.resize(header.e_phnum);
        if (table_size > 0) std::memcpy(segments.data(), table.data(), table.size());
    }
    for (const ElfW(Phdr) & segment : segments) {
        std::uint64_t end = 0;
        if (segment.p_type != PT_LOAD) continue;
        if (!end_of(segment.p_offset, segment.p_filesz, end)) {
            why = "its program headers are damaged";
            return false;
        }
        needed = std::max(needed, end);
    }
    layout.needed = needed;
    // A table the file does not hold leaves the size it needs, which is then larger than it.
    layout.dynamic_strings = table_held ? dynamic_strings(read, segments) : "";
    return true;
}

bool names_string(std::string_view strings, std::string_view name) {
    for (std::size_t at = 0; at < strings.size();) {
        std::size_t end = strings.find('\0', at);
        if (end == std::string_view::npos) end = strings.size();
        if (strings.substr(at, end - at) == name) return end < strings.size();
        at = end + 1;
    }
    return false;
}
