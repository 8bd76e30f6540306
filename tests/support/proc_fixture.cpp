#include "tests/support/proc_fixture.h"

#include <sys/stat.h>

std::string status_text(const std::string& name, const std::string& vmswap) {
    std::string text =
        "Name:\t" + name + "\nUmask:\t0022\nState:\tS (sleeping)\nPid:\t1\nVmRSS:\t    1000 kB\n";
    if (!vmswap.empty()) text += "VmSwap:\t" + vmswap + " kB\n";
    return text + "Threads:\t1\nvoluntary_ctxt_switches:\t10\n";
}

void ProcTree::add(const std::string& entry, const std::string& text) {
    write_text_file(dir / (entry + "/status"), text);
}

void ProcTree::add_process(int pid, const std::string& name, const std::string& vmswap) {
    add(std::to_string(pid), status_text(name, vmswap));
}

void ProcTree::add_without_status(const std::string& entry) { mkdir((dir / entry).c_str(), 0755); }
