// Replacing a small file whole, so that no reader ever sees it half-written.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

// Writes content to a new temporary file beside path and renames it over path. Refuses
// (false, path untouched) when path exists but is not a regular file owned by this user:
// in a directory every user can write, such as /tmp, it may be a symlink or a file someone
// else put there. False also when the temporary file cannot be created or written; the
// temporary file never remains. The new file gets exactly mode, whatever the umask.
bool replace_file_whole(const std::string& path, std::string_view content, mode_t mode = 0600);
