// The GNU build id of an ELF file: what tells the GUI module built with this program from one
// of another build, read from the file before anything of it is loaded.
#pragma once

#include <string>
#include <string_view>

// The build id note of the ELF image that begins with head (this machine's class and byte
// order), as lowercase hex. The note is found through the program headers, which a stripped
// file keeps; the linker puts both near the start, so head need not be the whole file.
// False with why set ("not an ELF file", "no build id", ...) when head holds none.
bool elf_build_id(std::string_view head, std::string& id, std::string& why);
