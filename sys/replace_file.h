// Replacing a file whole, so that no reader ever sees it half-written.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

// Writes content to a new temporary file beside path and renames it over path; the new file
// gets exactly mode, whatever the umask. Refuses (false, path untouched) when path exists but
// is not a regular file owned by this user: in a directory every user can write, such as
// /tmp, it may be a symlink or a file someone else put there. False also when the temporary
// file cannot be created or written; the temporary file never remains. error says why, as a
// lowercase fragment.
bool replace_file_whole(const std::string& path, std::string_view content, std::string& error,
                        mode_t mode = 0600);

// Which step of write_output_file failed.
enum class OutputFault {
    none,
    refused_link,  // a link another user planted (see link_guard.h)
    cannot_open,   // not a regular file, or neither it nor a temporary file can be opened
    cannot_write,  // opened, but writing, closing or renaming failed
};

// Writes an output file the user named, making missing directories on the way (after the
// link check below). A missing or regular file is replaced whole as above (an existing file
// keeps its permission bits, a new one gets 0666 less the umask); a symbolic link to a
// regular file is written through, so a link to elsewhere keeps working. Anything that is
// not a regular file (a FIFO, a device, a directory) is refused without blocking. A link
// another user planted in a sticky world-writable directory is refused (see link_guard.h).
// False with error set ("cannot create a temporary file in DIR: ...", "not a regular file",
// or the system's text) and *fault, when given, saying which step failed; the temporary
// file never remains.
bool write_output_file(const std::string& path, std::string_view content, std::string& error,
                       OutputFault* fault = nullptr);
