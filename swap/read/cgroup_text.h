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

// The "swap" line of a v1 memory.stat text (bytes) in kB: the cgroup's own charge, without the
// "total_swap" of its children. The first that parses wins. False when there is none with a
// number of 0 or more.
bool memory_stat_swap_kb(std::string_view text, long& kb);

// The same for its "total_swap" line: the charge of the cgroup and all below it.
bool memory_stat_total_swap_kb(std::string_view text, long& kb);

// The root field of the mount at mount_point in a /proc/self/mountinfo text ("ID parent
// major:minor root mount-point options [optional fields] - type source options" lines, the
// paths with octal escapes such as \040, which are undone). The last line for mount_point wins,
// as a later mount hides the ones below it. False when no line names it, or the last one is no
// cgroup or cgroup2 file system.
bool cgroup_mount_root(std::string_view mountinfo, std::string_view mount_point, std::string& root);

// The place under a cgroup mount of a path as /proc/<pid>/cgroup gives it. Both are relative to
// the reader's cgroup namespace root, so a mount whose root is "/" holds path itself, one whose
// root is a cgroup below holds path's part under it; a root outside the namespace ("/..") holds
// none. False when path is not mount_root or below it.
bool path_under_mount_root(std::string_view mount_root, std::string_view path, std::string& under);
