// The holders' keys on a busy host are read by several workers: the groups must be those of
// one reader, whoever read what (and ThreadSanitizer watches the workers).
#include <map>

#include <gtest/gtest.h>

#include "swap/group_report.h"
#include "swap/process_scan.h"
#include "tests/support/proc_fixture.h"

TEST(ScanGroupKeys, ManyHoldersGiveTheGroupsOfOneReader) {
    ProcTree tree;
    TempDir cgroup;
    write_text_file(cgroup / "cgroup.controllers", "memory\n");
    const int holders = 700;  // enough for workers on any host with more than one CPU
    std::map<std::string, long> by_cgroup, by_name;
    for (int i = 0; i < holders; ++i) {
        std::string pid = std::to_string(1000 + i), path = "/g" + std::to_string(i % 5),
                    name = "worker " + std::to_string(i % 7);
        tree.add_holder(pid, name, std::to_string(i + 1), 0, "0::" + path + "\n");
        by_cgroup[path] += i + 1;
        by_name[name] += i + 1;
    }
    std::vector<SwapEntry> entries;
    long total = 0;
    ASSERT_TRUE(scan_processes(entries, total, tree.root()));
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(holders));
    HostRoots roots;
    roots.proc = tree.root();
    roots.cgroup = cgroup.path;
    for (auto [key, want] :
         {std::make_pair(GroupKey::cgroup, &by_cgroup), std::make_pair(GroupKey::name, &by_name)}) {
        std::map<std::string, long> got;
        for (const SwapGroup& g : group_holders(entries, key, roots)) got[g.key] = g.held_kb;
        EXPECT_EQ(got, *want);
    }
    std::vector<SwapGroup> users = group_holders(entries, GroupKey::user, roots);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].key, "root");
    EXPECT_EQ(users[0].processes, static_cast<std::size_t>(holders));
}
