// The memory hierarchy walked once: every cgroup under the mount, and the swap the kernel has
// charged to each cgroup alone, without its children's, so that the charges add up.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "swap/read/group_keys.h"

struct CgroupTree {
    CgroupMount mount;                // what was walked
    bool listed = false;              // the mount is tied to the kernel's paths and was listed
    std::vector<std::string> dirs;    // under the mount's directory, "/" its root; parents first
    std::vector<std::string> paths;   // the same cgroups as /proc/<pid>/cgroup names them
    std::vector<std::size_t> parent;  // the index of each one's parent; the root's is its own
    std::vector<long> own_kb;         // the charge of each alone, in kB; -1 unknown
    std::vector<long> whole_kb;       // the charge of each with all below it; -1 unknown
};

// Lists the hierarchy at mount (nothing where the mount is not tied, see CgroupMount, or its
// root is outside the reader's cgroup namespace) and reads each cgroup's charge, a level at a
// time side by side: v1 the "swap" line of memory.stat, which is its own, and "total_swap"; v2
// memory.swap.current, which counts its children too, less theirs (never below 0). Below a
// cgroup whose whole charge is 0 every cgroup's is 0 too: they are not listed. A cgroup removed
// between the listing and the read has no charge (-1), and its parent's counts its charge as
// its own. A name holding a newline, which /proc/<pid>/cgroup would split across lines, is left
// out with everything below it. With unread, only the listing is made, whole: own_kb and
// whole_kb stay empty.
enum class CgroupCharges { read, unread };
CgroupTree walk_cgroup_tree(const CgroupMount& mount, CgroupCharges charges = CgroupCharges::read);
