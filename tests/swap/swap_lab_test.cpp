// The report against real swap users: swap-lab squeezes holder processes into swap, and the
// real binary must list each with the VmSwap the kernel shows for it.
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/run_process.h"

namespace {

const std::string swap_lab = PAGELORE_SOURCE_DIR "/../shared/tools/swap-lab";

struct Holder {
    int pid;
    std::string name;  // as swap-lab started it, blanks and all
};

long kernel_vmswap(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSwap:", 0) == 0) return std::stol(line.substr(7));
    return -1;
}

// "pid name swap_kb" lines; the name may hold blanks.
std::vector<Holder> parse_holders(const std::string& text) {
    std::vector<Holder> holders;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::size_t first = line.find(' '), last = line.rfind(' ');
        if (first == std::string::npos || first == last) continue;
        holders.push_back(
            {std::stoi(line.substr(0, first)), line.substr(first + 1, last - first - 1)});
    }
    return holders;
}

// The kB on the report row of pid, or -1 when no row shows it; name gets the row's name column.
long reported_kb(const std::string& report, int pid, std::string& name) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%6d ", pid);
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(prefix, 0) != 0 || line.size() < 39) continue;
        name = line.substr(7, 20);
        return std::stol(line.substr(28, 8));
    }
    return -1;
}

struct LabDown {
    ~LabDown() { run_process({swap_lab, "down"}, {{}, {}, "", "", 120000}); }
};

}  // namespace

TEST(SwapLab, ReportFindsEveryHolderWithTheKernelsVmSwap) {
    if (geteuid() != 0) GTEST_SKIP() << "swap-lab needs root to add swap and a memory cgroup";
    if (access(swap_lab.c_str(), X_OK) != 0) GTEST_SKIP() << "swap-lab not found at " << swap_lab;
    ProcessOptions slow;
    slow.timeout_ms = 180000;
    run_process({swap_lab, "down"}, slow);  // leftovers of an interrupted run
    ProcessResult up = run_process({swap_lab, "up", "3", "64"}, slow);
    LabDown down;
    if (up.status == 1) GTEST_SKIP() << "this machine cannot put processes into swap: " << up.err;
    ASSERT_EQ(up.status, 0) << up.err;
    std::vector<Holder> holders = parse_holders(up.out);
    ASSERT_EQ(holders.size(), 3u) << up.out;

    std::vector<long> before;
    for (const Holder& h : holders) before.push_back(kernel_vmswap(h.pid));
    ProcessResult run = run_process({pagelore_binary(), "--logic", "run", "-n", "100"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    for (std::size_t i = 0; i < holders.size(); ++i) {
        const Holder& h = holders[i];
        long after = kernel_vmswap(h.pid);
        std::string expected_name = h.name.substr(0, h.name.find(' '));  // cut at the first blank
        expected_name.resize(20, ' ');
        std::string name;
        long kb = reported_kb(run.out, h.pid, name);
        ASSERT_GE(kb, 0) << "no row for " << h.pid << " (" << h.name << ") in\n" << run.out;
        EXPECT_EQ(name, expected_name);
        // VmSwap may move a little between our reads and the program's; it must lie between them.
        EXPECT_GE(kb, std::min(before[i], after)) << h.name;
        EXPECT_LE(kb, std::max(before[i], after)) << h.name;
        EXPECT_GT(kb, 0) << h.name;
    }
    EXPECT_NE(run.out.find("lab-hold-1"), std::string::npos);
    EXPECT_NE(run.out.find("lab "), std::string::npos);
    EXPECT_NE(run.out.find("lab-hold-3"), std::string::npos);
}
