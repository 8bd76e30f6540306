// Many holders' rollups are read by several workers: every entry must get its own file's
// number, exactly as one thread reading them all would give.
#include <gtest/gtest.h>

#include "swap/read/process_scan.h"
#include "swap/read/swap_pss.h"
#include "tests/support/proc_fixture.h"

TEST(ScanRollups, ManyHoldersGetTheirOwnNumbersFromEveryShare) {
    if (worker_count(1200, usable_cpu_count(), rollup_file_cost) < 2)
        GTEST_SKIP() << "one CPU: the rollups are read on one thread";
    ProcTree tree;
    for (int pid = 1; pid <= 1200; ++pid) {
        tree.add_process(pid, "holder", std::to_string(pid + 5000));
        if (pid % 7 != 0) tree.add_rollup(pid, pid * 3);  // every seventh cannot be read
    }
    std::vector<SwapEntry> entries;
    long total = 0;
    ASSERT_TRUE(scan_processes(entries, total, tree.root()));
    ASSERT_EQ(entries.size(), 1200u);
    read_swap_pss(entries, tree.root());
    for (const SwapEntry& e : entries)
        ASSERT_EQ(e.pss_kb, e.pid % 7 != 0 ? e.pid * 3 : -1) << e.pid;
    EXPECT_EQ(pss_unread_count(entries), 1200u / 7);
}
