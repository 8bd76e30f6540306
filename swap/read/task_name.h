// A process name as the kernel writes it into /proc/<pid>/status: of all the bytes a process
// can give itself, only a backslash and a newline are escaped there, as "\\" and "\n", so that
// the line cannot break. The text report shows those bytes as they are; JSON and metrics carry
// the name the process was given.
#pragma once

#include <string>
#include <string_view>

// The name behind text (a Name: value): each "\\" becomes one backslash and each "\n" a
// newline, read from the left. A backslash before any other byte, or at the end, stays as it
// is: the kernel never writes one, and guessing at it could make two names one.
std::string unescape_task_name(std::string_view text);
