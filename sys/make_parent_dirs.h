// Creating the directories on the way to a file we are about to write.
#pragma once

#include <string>

// Creates every missing directory leading to path (everything before its last '/'), one
// component at a time. Errors (exists, no permission, name too long) are ignored: the open
// of the file that follows reports what matters.
void make_parent_dirs(const std::string& path);
