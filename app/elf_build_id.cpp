/*
 * Goes from the file header through the program headers to the notes of each PT_NOTE segment, and
 * stops at the first build id. Records are copied out of head behind a bounds check, so they need
 * no alignment there. id is changed only on success, why only on failure.
 */
#include "app/elf_build_id.h"

#include <elf.h>
#include <link.h>

#include <cstdint>
#include <cstring>

#include "app/elf_header.h"

namespace {

// A record of type T at offset, when head holds all of it.
template <typename T>
bool copy_at(std::string_view head, std::uint64_t offset, T& out) {
    // The offset is tested first, so the subtraction cannot wrap below zero.
    if (offset > head.size() || head.size() - offset < sizeof(T)) return false;
    std::memcpy(&out, head.data() + offset, sizeof(T));
    return true;
}

const char hex_digits[] = "0123456789abcdef";

std::uint64_t padded(std::uint64_t size, std::uint64_t align) {
    // Rounds up to a multiple of align: 5 with align 4 gives 8 / 4 * 4 = 8, and 8 stays 8.
    return (size + align - 1) / align * align;
}

// The build id among the notes of one PT_NOTE segment, [offset, offset + size) of the file.
bool find_in_notes(std::string_view head, std::uint64_t offset, std::uint64_t size,
                   std::uint64_t align, std::string& id) {
    if (offset > head.size()) return false;
    std::string_view notes = head.substr(offset, size);
    // Notes are padded to 4 bytes, or to 8 in a segment aligned so (.note.gnu.property).
    align = align == 8 ? 8 : 4;
    for (std::uint64_t at = 0;;) {
        ElfW(Nhdr) note;
        if (!copy_at(notes, at, note)) return false;
        const std::uint64_t name_at = at + sizeof note;
        const std::uint64_t desc_at = name_at + padded(note.n_namesz, align);
        const std::uint64_t next = desc_at + padded(note.n_descsz, align);
        // Tests the unpadded size, so a last note without its trailing padding still counts. It
        // also keeps name_at within notes for the compare below.
        if (desc_at > notes.size() || notes.size() - desc_at < note.n_descsz) return false;
        if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && note.n_descsz > 0 &&
            notes.compare(name_at, 4, std::string_view("GNU\0", 4)) == 0) {
            id.clear();
            for (unsigned char byte : notes.substr(desc_at, note.n_descsz)) {
                id += hex_digits[byte >> 4];
                id += hex_digits[byte & 15];
            }
            return true;
        }
        // Grows by at least the note header, so the loop ends when copy_at finds no room for
        // another.
        at = next;
    }
}

}  // namespace

bool elf_build_id(std::string_view head, std::string& id, std::string& why) {
    ElfW(Ehdr) header;
    if (!copy_at(head, 0, header)) {
        why = "not an ELF file";
        return false;
    }
    if (!native_elf_header(header, why)) return false;
    for (std::uint64_t i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment;
        if (!copy_at(head, header.e_phoff + i * sizeof segment, segment)) break;
        if (segment.p_type == PT_NOTE &&
            find_in_notes(head, segment.p_offset, segment.p_filesz, segment.p_align, id))
            return true;
    }
    why = "no build id";
    return false;
}
