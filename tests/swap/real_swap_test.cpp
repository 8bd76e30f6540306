// The report against real swap users: the swap fixture squeezes holder processes into swap,
// and the real binary must list each with the VmSwap the kernel shows for it.
#include <algorithm>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/run_process.h"
#include "tests/support/swap_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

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

}  // namespace

TEST(RealSwap, ReportFindsEveryHolderWithTheKernelsVmSwap) {
    SwapFixture lab;
    std::string why;
    if (!lab.up(3, 64, why)) GTEST_SKIP() << "this machine cannot put processes into swap: " << why;
    ASSERT_EQ(lab.holders.size(), 3u);

    std::vector<long> before;
    for (const SwapHolder& h : lab.holders) before.push_back(kernel_vmswap(h.pid));
    ProcessResult run = run_process({pagelore_binary(), "--logic", "run", "-n", "100"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    for (std::size_t i = 0; i < lab.holders.size(); ++i) {
        const SwapHolder& h = lab.holders[i];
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
}

TEST(RealSwap, ChildrenShareTheirParentsSwappedPages) {
    SwapFixture lab;
    std::string why;
    if (!lab.up(1, 32, why, 3))
        GTEST_SKIP() << "this machine cannot put processes into swap: " << why;
    ASSERT_EQ(lab.holders.size(), 4u);
    // Each of the four shows the shared pages in full.
    long parent = kernel_vmswap(lab.holders[0].pid);
    EXPECT_GT(parent, 4 * 1024);
    for (const SwapHolder& child : lab.holders) {
        EXPECT_EQ(read_text_file("/proc/" + std::to_string(child.pid) + "/comm"),
                  lab.holders[0].name + "\n");
        EXPECT_GT(kernel_vmswap(child.pid), parent / 2) << child.pid;
    }
}
