// Where the kernel's files are: the process table, the cgroup file system and /sys. The
// program reads the host's own; tests point each at a fixture tree. The process table's
// self/mountinfo tells how the cgroup file system is mounted.
#pragma once

#include <string>

struct HostRoots {
    std::string proc = "/proc";
    std::string cgroup = "/sys/fs/cgroup";
    std::string sys = "/sys";
};
