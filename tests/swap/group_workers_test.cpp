// The holders' keys on a busy host are read by several workers: the groups must be those of
// one reader, whoever read what (and ThreadSanitizer watches the workers).
#include <algorithm>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "swap/view/group_report.h"
#include "swap/read/process_scan.h"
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

// The user and name views take what the scan kept of each holder's status: with every status
// file gone after the scan they are the same, and only a name too long for the scan's piece is
// read again (here it is gone too, so it falls to the vanished key).
TEST(ScanGroupKeys, UserAndNameComeFromTheScansOwnRead) {
    ProcTree tree;
    tree.add_holder("10", "two words\tand a tab", "5", 65534, "");
    tree.add_holder("11", "root job", "6", 0, "");
    tree.add_holder("12", std::string(600, 'n'), "7", 0, "");
    tree.add("13", "Uid:\t1\t1\t1\t1\nVmSwap:\t8 kB\n");  // no Name: line
    std::vector<SwapEntry> entries;
    long total = 0;
    ASSERT_TRUE(scan_processes(entries, total, tree.root()));
    ASSERT_EQ(entries.size(), 4u);
    std::map<int, const SwapEntry*> by_pid;
    for (const SwapEntry& e : entries) by_pid[e.pid] = &e;
    EXPECT_EQ(by_pid[10]->whole_name, "two words\tand a tab");
    EXPECT_EQ(by_pid[10]->uid, 65534);
    EXPECT_EQ(by_pid[12]->name_kept, NameKept::cut);
    EXPECT_EQ(by_pid[13]->name_kept, NameKept::none);
    EXPECT_EQ(by_pid[13]->uid, 1);

    const std::vector<std::string> names_before =
        read_group_keys(entries, GroupKey::name, tree.roots(), false);
    EXPECT_EQ(names_before[static_cast<std::size_t>(by_pid[12] - entries.data())],
              std::string(600, 'n'));
    for (const SwapEntry& e : entries)
        std::filesystem::remove(tree.dir / (std::to_string(e.pid) + "/status"));
    const std::vector<std::string> names =
        read_group_keys(entries, GroupKey::name, tree.roots(), false);
    const std::vector<std::string> users =
        read_group_keys(entries, GroupKey::user, tree.roots(), false);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int pid = entries[i].pid;
        const char* want_name = pid == 10 ? "two words\tand a tab" : pid == 11 ? "root job" : "";
        EXPECT_EQ(names[i], pid >= 12 ? vanished_key : std::string(want_name)) << pid;
        EXPECT_EQ(users[i], pid == 10 ? "nobody" : pid == 13 ? "daemon" : "root") << pid;
    }
}

namespace {

// A cgroup v2 host whose process table's mount table names the fixture hierarchy: holders in
// /a, /a/b and /c, each cgroup listing its members, as the kernel keeps both.
struct MemberHost {
    ProcTree tree;
    TempDir cgroup;
    std::vector<SwapEntry> entries;
    MemberHost() {
        write_text_file(cgroup / "cgroup.controllers", "memory\n");
        const char* lists[][2] = {{"a", "10\n11\n"}, {"a/b", "12\n"}, {"c", "13\n14\n99\n"}};
        for (auto& list : lists)
            write_text_file(cgroup / (std::string(list[0]) + "/cgroup.procs"), list[1]);
        write_text_file(cgroup / "cgroup.procs", "1\n");
        const char* cgroups[] = {"/a", "/a", "/a/b", "/c", "/c"};
        for (int i = 0; i < 5; ++i)
            tree.add_holder(std::to_string(10 + i), "holder", "4", 0,
                            std::string("0::") + cgroups[i] + "\n");
        tree.add_file("self/mountinfo", "1 0 0:1 / / rw - ext4 /dev/root rw\n30 1 0:26 / " +
                                            cgroup.path + " rw - cgroup2 cgroup2 rw\n");
        long total = 0;
        EXPECT_TRUE(scan_processes(entries, total, tree.root()));
    }
    HostRoots roots() const {
        HostRoots r = tree.roots();
        r.cgroup = cgroup.path;
        return r;
    }
    std::vector<std::string> keys(CgroupMembership how) const {
        return read_group_keys(entries, GroupKey::cgroup, roots(), true, how);
    }
};

}  // namespace

// With fewer cgroups than holders the member lists are read instead of each holder's file:
// the keys are the same. A holder in no list (moved, or not listed yet) is read on its own.
TEST(CgroupMembership, MemberListsGiveTheCgroupsEachHoldersFileGives) {
    MemberHost host;
    write_text_file(host.cgroup / "c/cgroup.procs", "13\n99\n");  // 14 is in no list
    ASSERT_EQ(host.entries.size(), 5u);
    const std::vector<std::string> per_holder = host.keys(CgroupMembership::per_holder);
    EXPECT_EQ(host.keys(CgroupMembership::cheaper), per_holder);
    std::vector<std::string> sorted = per_holder;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"/a", "/a", "/a/b", "/c", "/c"}));
}

// The lists are what is read: a holder whose own file is gone still has the cgroup that lists
// it; without the mount table naming the hierarchy the lists are never taken.
TEST(CgroupMembership, TheListsAreReadOnlyWhereTheMountTableTiesThem) {
    MemberHost host;
    std::filesystem::remove(host.tree.dir / std::string("10/cgroup"));
    std::vector<std::string> keys = host.keys(CgroupMembership::cheaper);
    std::size_t at10 = 0;
    while (host.entries[at10].pid != 10) ++at10;
    EXPECT_EQ(keys[at10], "/a");
    EXPECT_EQ(host.keys(CgroupMembership::per_holder)[at10], vanished_key);
    std::filesystem::remove(host.tree.dir / std::string("self/mountinfo"));
    EXPECT_EQ(host.keys(CgroupMembership::cheaper)[at10], vanished_key);
}
