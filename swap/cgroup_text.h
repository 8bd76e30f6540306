// Reading the kernel's cgroup texts: which cgroup a process is in, and how much swap the
// kernel has charged to a cgroup. Parsers take the text; the files are read in group_keys.
#pragma once

#include <string>
#include <string_view>

// The cgroup path of a /proc/<pid>/cgroup text ("ID:controllers:path" lines). unified (a v2
// host): the "0::" line. Otherwise the line whose controller list holds "memory", or, when
// there is none (no memory hierarchy mounted), the "0::" line. The path is everything after the
// second colon, as the kernel wrote it. False when no such line has a path.
bool proc_cgroup_path(std::string_view text, bool unified, std::string& path);

// A v2 memory.swap.current text (bytes) in kB. False when it does not start with a number
// of 0 or more.
bool swap_current_kb(std::string_view text, long& kb);

// The "total_swap" line of a v1 memory.stat text (bytes) in kB; the first that parses wins.
// False when there is none with a number of 0 or more.
bool memory_stat_swap_kb(std::string_view text, long& kb);
