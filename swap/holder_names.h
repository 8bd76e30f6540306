// The whole names that JSON and metrics carry for the rows they show: the scan keeps only the
// first word of each name, as the text report shows it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "swap/group_keys.h"
#include "swap/swap_entry.h"

// The longest name a row carries, as the scan keeps its first word.
inline constexpr std::size_t holder_name_max = 255;

// One name for each entry, in the same order: all of Name: in its status file under
// roots.proc, read again, with the kernel's escaping undone (see unescape_task_name) and cut
// to holder_name_max bytes; the scan's first word, unescaped, for a process gone since.
std::vector<std::string> read_holder_names(const std::vector<SwapEntry>& entries,
                                           const HostRoots& roots);
