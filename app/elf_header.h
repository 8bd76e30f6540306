// The first check of every ELF file the program reads: the file header of a library this
// program could load.
#pragma once

#include <elf.h>
#include <link.h>

#include <string>

// Whether header begins an ELF file of this machine's class and byte order whose program
// headers are of this machine's size; false with why set otherwise.
bool native_elf_header(const ElfW(Ehdr) & header, std::string& why);
