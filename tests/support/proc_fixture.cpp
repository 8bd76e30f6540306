/*
 * Composes the texts of a made-up /proc and writes them below the tree's temporary directory. The
 * free functions build the status, stat and smaps_rollup texts, and the ProcTree methods choose
 * the path for them; every status file goes through add().
 */
#include "tests/support/proc_fixture.h"

#include <sys/stat.h>

std::string status_text(const std::string& name, const std::string& vmswap) {
    std::string text =
        "Name:\t" + name + "\nUmask:\t0022\nState:\tS (sleeping)\nPid:\t1\nVmRSS:\t    1000 kB\n";
    // An empty vmswap leaves the line out altogether, as the kernel does for its own threads; that
    // is a different case from "0".
    if (!vmswap.empty()) text += "VmSwap:\t" + vmswap + " kB\n";
    return text + "Threads:\t1\nvoluntary_ctxt_switches:\t10\n";
}

std::string stat_text(int pid, const std::string& comm, long long start_time) {
    const std::string id = std::to_string(pid);
    // comm goes in unescaped, so a name with spaces or brackets shifts the fields for a reader
    // that merely splits at blanks.
    return id + " (" + comm + ") S 1 " + id + " " + id +
           " 0 -1 4194560 1822 0 12 0 31 9 0 0 20 0 1 0 " + std::to_string(start_time) +
           " 12754944 1280 18446744073709551615 1 1 0 0 0 0 0 4096 0 0 0 0 17 3 0 0 0 0 0 0 0 0 0 "
           "0 0 0 0\n";
}

void ProcTree::add_stat(int pid, long long start_time, const std::string& comm) {
    write_text_file(dir / (std::to_string(pid) + "/stat"), stat_text(pid, comm, start_time));
}

void ProcTree::add(const std::string& entry, const std::string& text) {
    write_text_file(dir / (entry + "/status"), text);
}

void ProcTree::add_process(int pid, const std::string& name, const std::string& vmswap) {
    add(std::to_string(pid), status_text(name, vmswap));
}

void ProcTree::add_without_status(const std::string& entry) { mkdir((dir / entry).c_str(), 0755); }

void ProcTree::add_holder(const std::string& entry, const std::string& name,
                          const std::string& vmswap, long uid, const std::string& cgroup_text) {
    std::string id = std::to_string(uid);
    std::string text = status_text(name, vmswap);
    // Where the kernel puts it: after Pid:, before the memory lines.
    std::size_t at = text.find("VmRSS:");
    // The one uid fills the real, effective, saved and file system columns. The place is the first
    // "VmRSS:" in the text, so name must not contain that word.
    text.insert(at, "Uid:\t" + id + "\t" + id + "\t" + id + "\t" + id + "\n");
    add(entry, text);
    if (!cgroup_text.empty()) write_text_file(dir / (entry + "/cgroup"), cgroup_text);
}

std::string rollup_text(long swap_pss) {
    // Swap: is fixed at 99999, so a reader that takes it for SwapPss: gets a plainly different
    // figure.
    return "55ea8cb3c000-7fffe012d000 ---p 00000000 00:00 0                          [rollup]\n"
           "Rss:                1692 kB\nPss:                 174 kB\n"
           "Swap:              99999 kB\nSwapPss:   " +
           std::to_string(swap_pss) + " kB\nLocked:                0 kB\n";
}

void ProcTree::add_rollup(int pid, long swap_pss) {
    add_file(std::to_string(pid) + "/smaps_rollup", rollup_text(swap_pss));
}

void ProcTree::add_file(const std::string& path, const std::string& text) {
    write_text_file(dir / path, text);
}
