// Each holder's key for a grouped report: its cgroup from /proc/<pid>/cgroup, its user from
// the real uid the scan kept, or its whole name; and the charge of a cgroup. Only the
// processes the scan kept (those holding swap) are read, after the scan.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "swap/model/group_key.h"
#include "swap/read/host_roots.h"
#include "swap/read/swap_entry.h"

// One key for each entry, in the same order: the cgroup path as the kernel gives it (see
// proc_cgroup_path), the user name of the real uid (its number when the password database has
// no name for it), or the whole Name: value. vanished_key for a process whose file cannot be
// read or holds no such line. key must not be GroupKey::process.
// How the cgroups of the holders are found: each holder's /proc/<pid>/cgroup, or, where that
// costs less (the hierarchy mounted whole, with fewer cgroups than holders), each cgroup's
// cgroup.procs once and only the holders found in none of them one by one.
enum class CgroupMembership { cheaper, per_holder };

// tree, when given, is the hierarchy's listing (see walk_cgroup_tree), so that neither it nor
// the mount table is read again.
struct CgroupTree;
std::vector<std::string> read_group_keys(const std::vector<SwapEntry>& entries, GroupKey key,
                                         const HostRoots& roots, bool unified,
                                         CgroupMembership membership = CgroupMembership::cheaper,
                                         const CgroupTree* tree = nullptr);

// Whether the cgroup file system is the unified (v2) one: cgroup.controllers at its root.
bool cgroup_unified(const HostRoots& roots);

// How the kernel's cgroup paths find their files: the directory of the hierarchy that holds
// the charges (roots.cgroup on a v2 host, its "/memory" on a v1 or hybrid one) and the root of
// its mount in roots.proc's self/mountinfo ("/" when there is none to read). tied is false when
// the directory is no cgroup mount there.
struct CgroupMount {
    std::string dir;
    bool unified = false;
    bool tied = true;
    bool listed = false;  // the mount table was read and names this mount
    std::string root = "/";
};

// Looks the mount up; once per report is enough.
CgroupMount cgroup_mount(const HostRoots& roots, bool unified);

// The file name of the cgroup at path under the mount. False when the path is not a plain
// absolute one (a process in another cgroup namespace is shown with "/.." components) or the
// mount does not hold it (inside a cgroup namespace with the host's hierarchy mounted, its root
// is "/..").
bool cgroup_file(const CgroupMount& mount, const std::string& path, const char* name,
                 std::string& file);
