// A fixture process table: a directory shaped like /proc with hand-written status files.
#pragma once

#include <string>

#include "swap/read/host_roots.h"
#include "tests/support/temp_dir.h"

// The host's trees with the process table (and /sys) at fixture paths. The cgroup file system is
// the process table's "cgroup" directory, there only once a test makes it, so that no cgroup
// of the host shows in a fixture's views.
inline HostRoots roots_at(const std::string& proc, const std::string& sys = "/sys") {
    HostRoots roots;
    roots.proc = proc;
    roots.sys = sys;
    roots.cgroup = proc + "/cgroup";
    return roots;
}

struct ProcTree {
    TempDir dir;
    const std::string& root() const { return dir.path; }
    HostRoots roots() const { return roots_at(dir.path); }

    // <entry>/status with the given text.
    void add(const std::string& entry, const std::string& status_text);
    // A typical status text with the given Name: value and, unless empty, VmSwap: value.
    void add_process(int pid, const std::string& name, const std::string& vmswap);
    // <pid>/stat as the kernel writes it, with this command name and start time (field 22).
    void add_stat(int pid, long long start_time, const std::string& comm = "holder");
    // <entry>/ with no status file in it.
    void add_without_status(const std::string& entry);
    // A process with a real uid, and unless cgroup_text is empty a <pid>/cgroup file.
    void add_holder(const std::string& entry, const std::string& name, const std::string& vmswap,
                    long uid, const std::string& cgroup_text);
    // <pid>/smaps_rollup with a typical text whose SwapPss: is swap_pss kB.
    void add_rollup(int pid, long swap_pss);
    // Any file of the tree (meminfo, swaps, pressure/memory), path relative to the root.
    void add_file(const std::string& path, const std::string& text);
};

std::string status_text(const std::string& name, const std::string& vmswap);
std::string stat_text(int pid, const std::string& comm, long long start_time);
std::string rollup_text(long swap_pss);
