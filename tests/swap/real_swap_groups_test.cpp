// The grouped views against real swap users: the swap fixture's holders and their children
// share one memory cgroup; the real binary must sum their VmSwap per cgroup and name, and show
// the charge the kernel keeps for the cgroup.
#include <algorithm>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "swap/read/group_keys.h"
#include "swap/read/process_scan.h"
#include "tests/support/run_process.h"
#include "tests/support/swap_fixture.h"

namespace {

struct Row {
    long held = -1;
    long processes = -1;
    std::string charged;
};

// The row whose key (the text after the columns, which start at key_at) is key.
Row find_row(const std::string& report, const std::string& key, std::size_t key_at) {
    std::istringstream lines(report);
    std::string line;
    Row row;
    while (std::getline(lines, line)) {
        if (line.size() <= key_at || line.substr(key_at) != key) continue;
        std::istringstream fields(line.substr(0, key_at));
        fields >> row.held >> row.processes >> row.charged;
        return row;
    }
    return row;
}

// The kernel's own figure for the cgroup in kB: v1 total_swap, v2 memory.swap.current.
long kernel_charge_kb(const std::string& dir) {
    std::ifstream stat(dir + "/memory.stat");
    std::string key;
    long bytes = 0;
    while (stat >> key >> bytes)
        if (key == "total_swap") return bytes / 1024;
    std::ifstream current(dir + "/memory.swap.current");
    if (current >> bytes) return bytes / 1024;
    return -1;
}

long vmswap_sum(const std::vector<SwapHolder>& holders, const std::string& name) {
    long sum = 0;
    for (const SwapHolder& h : holders)
        if (name.empty() || h.name == name) sum += kernel_vmswap(h.pid);
    return sum;
}

// The cgroup, name and user views of the real binary against what the kernel shows for the
// fixture's holders, each a holder of the name "N" with one child; only rows of the fixture's
// own cgroup and names are read, whatever else holds swap.
void expect_group_views_of(const SwapFixture& lab) {
    std::vector<std::string> names;
    for (const SwapHolder& h : lab.holders)
        if (std::find(names.begin(), names.end(), h.name) == names.end()) names.push_back(h.name);
    ASSERT_EQ(names.size(), 3u);
    ASSERT_NE(names[1].find(' '), std::string::npos) << names[1];

    long held_before = vmswap_sum(lab.holders, "");
    std::vector<long> named_before, named_after;
    for (const std::string& name : names) named_before.push_back(vmswap_sum(lab.holders, name));
    long charge_before = kernel_charge_kb(lab.cgroup_dir);
    ProcessResult cgroups =
        run_process({pagelore_binary(), "--logic", "run", "--by", "cgroup", "-n", "1000"});
    ProcessResult by_name =
        run_process({pagelore_binary(), "--logic", "run", "--by", "name", "-n", "1000"});
    ProcessResult users =
        run_process({pagelore_binary(), "--logic", "run", "--by", "user", "-n", "1000"});
    long held_after = vmswap_sum(lab.holders, "");
    for (const std::string& name : names) named_after.push_back(vmswap_sum(lab.holders, name));
    long charge_after = kernel_charge_kb(lab.cgroup_dir);
    for (const ProcessResult* r : {&cgroups, &by_name, &users}) {
        ASSERT_EQ(r->status, 0) << r->err;
        EXPECT_EQ(r->err, "");
    }

    // VmSwap may move a little between our reads and the program's; it must lie between them.
    Row group = find_row(cgroups.out, lab.cgroup, 35);
    ASSERT_GE(group.held, 0) << "no row for " << lab.cgroup << " in\n" << cgroups.out;
    EXPECT_EQ(group.processes, 6);
    EXPECT_GE(group.held, std::min(held_before, held_after));
    EXPECT_LE(group.held, std::max(held_before, held_after));
    // The children share their parents' swapped pages: each shows them, the cgroup is charged
    // for them once.
    ASSERT_GT(charge_before, 0);
    long charged = std::stol(group.charged);
    long low = std::min(charge_before, charge_after), high = std::max(charge_before, charge_after);
    EXPECT_GE(charged, low - low / 20) << cgroups.out;
    EXPECT_LE(charged, high + high / 20) << cgroups.out;
    EXPECT_GT(group.held, charged * 3 / 2) << cgroups.out;

    // Each name is one key, all of it, also the one with blanks.
    for (std::size_t i = 0; i < names.size(); ++i) {
        Row named = find_row(by_name.out, names[i], 23);
        ASSERT_GE(named.held, 0) << "no row for " << names[i] << " in\n" << by_name.out;
        EXPECT_EQ(named.processes, 2) << names[i] << " in\n" << by_name.out;
        EXPECT_GE(named.held, std::min(named_before[i], named_after[i])) << names[i];
        EXPECT_LE(named.held, std::max(named_before[i], named_after[i])) << names[i];
    }

    // Other processes of root's may hold swap too.
    Row root = find_row(users.out, "root", 23);
    EXPECT_GE(root.processes, 6) << users.out;
    EXPECT_GE(root.held, std::min(held_before, held_after)) << users.out;
}

}  // namespace

TEST(RealSwap, GroupViewsSumTheHoldersAndShowTheKernelsCharge) {
    SwapFixture lab;
    std::string why;
    if (!lab.up(3, 32, why, 1))
        GTEST_SKIP() << "this machine cannot put processes into swap: " << why;
    ASSERT_EQ(lab.holders.size(), 6u);
    expect_group_views_of(lab);
}

// A second lab holds swap beside the fixture, its holders named as swap_lab and a lab made by
// hand name theirs ("lab-hold-N", "lab hold 2"): the fixture's rows count none of them.
TEST(RealSwap, GroupViewsCountOnlyTheFixturesHoldersBesideAnotherLab) {
    SwapFixture lab;
    std::string why;
    if (!lab.up(3, 32, why, 1))
        GTEST_SKIP() << "this machine cannot put processes into swap: " << why;
    SwapFixture other;
    other.tag = "hold";
    ASSERT_TRUE(other.up(3, 32, why, 1)) << why;
    for (const SwapHolder& h : other.holders) ASSERT_GT(kernel_vmswap(h.pid), 0) << h.name;
    ASSERT_EQ(lab.holders.size(), 6u);
    expect_group_views_of(lab);
}

// Inside a cgroup namespace rooted at the fixture's cgroup, the kernel names that cgroup "/",
// while the host's hierarchy mounted at /sys/fs/cgroup still has the host's root at its top:
// the row must not carry the host's charge. With the cgroup itself bound over the hierarchy in
// a mount namespace of its own (as a container has it), the row has the cgroup's charge.
TEST(RealSwap, InsideACgroupNamespaceOnlyATiedMountGivesTheCharge) {
    SwapFixture lab;
    std::string why;
    if (!lab.up(1, 16, why)) GTEST_SKIP() << "this machine cannot put processes into swap: " << why;
    const std::string hierarchy = lab.cgroup_dir.substr(0, lab.cgroup_dir.rfind('/'));
    const std::string report = "'" + pagelore_binary() + "' --logic run --by cgroup -n 1000";
    // The shell joins the holders' cgroup, so that the namespace it makes is rooted there.
    const std::string join = "echo $$ > '" + lab.cgroup_dir + "/cgroup.procs' && exec unshare ";
    ProcessResult host_mount = run_process({"/bin/sh", "-c", join + "-C " + report});
    if (host_mount.status != 0 && host_mount.err.find("unshare") != std::string::npos)
        GTEST_SKIP() << "no cgroup namespace here: " << host_mount.err;
    ASSERT_EQ(host_mount.status, 0) << host_mount.err;
    ProcessResult bound = run_process({"/bin/sh", "-c",
                                       join + "-C -m sh -c \"mount --bind '" + lab.cgroup_dir +
                                           "' '" + hierarchy + "' && exec " + report + "\""});
    long charge = kernel_charge_kb(lab.cgroup_dir);
    ASSERT_EQ(bound.status, 0) << bound.err;

    Row outside = find_row(host_mount.out, "/", 35);
    ASSERT_GE(outside.processes, 1) << host_mount.out;
    EXPECT_EQ(outside.charged, "-") << host_mount.out;
    Row inside = find_row(bound.out, "/", 35);
    ASSERT_GE(inside.processes, 1) << bound.out;
    ASSERT_NE(inside.charged, "-") << bound.out;
    ASSERT_GT(charge, 0);
    // The charge may move a little between the program's read and ours.
    EXPECT_GE(std::stol(inside.charged), charge - charge / 20) << bound.out;
    EXPECT_LE(std::stol(inside.charged), charge + charge / 20) << bound.out;
}

// The kernel's member lists and each holder's own cgroup file name the same cgroup for every
// holder of the fixture (on a host with fewer cgroups than its 30 holders, the lists are read).
TEST(RealSwap, MemberListsAndEachHoldersFileGiveTheSameCgroups) {
    SwapFixture lab;
    std::string why;
    if (!lab.up(3, 8, why, 9))
        GTEST_SKIP() << "this machine cannot put processes into swap: " << why;
    std::vector<SwapEntry> entries;
    long total = 0;
    ASSERT_TRUE(scan_processes(entries, total));
    std::vector<SwapEntry> ours;
    for (const SwapEntry& e : entries)
        for (const SwapHolder& h : lab.holders)
            if (e.pid == h.pid) ours.push_back(e);
    ASSERT_EQ(ours.size(), lab.holders.size());
    const HostRoots roots;
    const bool unified = cgroup_unified(roots);
    const std::vector<std::string> lists =
        read_group_keys(ours, GroupKey::cgroup, roots, unified, CgroupMembership::cheaper);
    EXPECT_EQ(lists, read_group_keys(ours, GroupKey::cgroup, roots, unified,
                                     CgroupMembership::per_holder));
    EXPECT_EQ(lists, std::vector<std::string>(ours.size(), lab.cgroup));
}
