// The whole names that JSON and metrics carry for the rows they show: the text report shows
// only the first word of each name.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "swap/read/group_keys.h"
#include "swap/read/swap_entry.h"

// The longest name a row carries, as the scan keeps its first word.
inline constexpr std::size_t holder_name_max = 255;

// One name for each entry, in the same order: all of Name: as the scan kept it (read again
// under roots.proc only where it was too long to keep), with the kernel's escaping undone (see
// unescape_task_name) and cut to holder_name_max bytes; the first word, unescaped, where the
// status had no Name: line or the process has gone since.
std::vector<std::string> read_holder_names(const std::vector<SwapEntry>& entries,
                                           const HostRoots& roots);
