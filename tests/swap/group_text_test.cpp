// The texts the grouped views read: /proc/<pid>/cgroup, memory.swap.current, memory.stat,
// the cgroup mount's line of mountinfo, the status fields of a holder, and the group caches.
#include <gtest/gtest.h>

#include "swap/read/cgroup_text.h"
#include "swap/view/group_cache.h"
#include "swap/read/holder_status.h"

// The hybrid text carries both a v1 memory hierarchy and a unified "0::" line, and the flag
// chooses between them: false gives "/swap-lab", true gives "/system.slice/a.service". A
// controller has to match as a whole item of the comma-separated list, so "blkio,memory" counts
// and "memoryx" does not. The first matching line wins, and an empty path is reported as not
// found.
TEST(CgroupText, PathComesFromTheHierarchyOfTheHost) {
    const std::string hybrid =
        "12:pids:/system.slice/a.service\n"
        "5:cpu,cpuacct:/cpu-only\n"
        "4:blkio,memory:/swap-lab\n"
        "1:name=systemd:/init.scope\n"
        "0::/system.slice/a.service\n";
    struct Case {
        std::string text;
        bool unified;
        bool found;
        std::string path;
    } cases[] = {
        {hybrid, false, true, "/swap-lab"},
        {hybrid, true, true, "/system.slice/a.service"},
        {"0::/user.slice/user-1000.slice/session-2.scope\n", true, true,
         "/user.slice/user-1000.slice/session-2.scope"},
        // No memory hierarchy on a v1 host: the unified line, when there is one.
        {"3:cpu:/x\n0::/fallback\n", false, true, "/fallback"},
        {"3:cpu:/x\n", false, false, ""},
        {"3:memory:/x\n", true, false, ""},
        // The path as the kernel gives it: colons, blanks and a missing newline.
        {"7:memory:/a:b c", false, true, "/a:b c"},
        {"4:memoryx:/no\n4:xmemory:/no\n3:memory:/yes\n", false, true, "/yes"},
        {"4:memory:\n0::\n", false, false, ""},
        {"garbage\n::\n0:/short\n", true, false, ""},
        {"0::/first\n0::/second\n", true, true, "/first"},
        {"", true, false, ""},
    };
    for (const Case& c : cases) {
        // A value no case expects, so a true result that leaves path alone fails the comparison.
        std::string path = "unchanged";
        EXPECT_EQ(proc_cgroup_path(c.text, c.unified, path), c.found) << c.text;
        if (c.found) {
            EXPECT_EQ(path, c.path) << c.text;
        }
    }
}

TEST(CgroupText, ChargesAreBytesAsWholeKb) {
    struct Case {
        std::string text;
        bool v1;
        bool known;
        long kb;
    } cases[] = {
        {"6291456\n", false, true, 6144},
        {"1023", false, true, 0},
        {"0\n", false, true, 0},
        {"", false, false, 0},
        {"max\n", false, false, 0},
        {"-4096\n", false, false, 0},
        {"99999999999999999999999\n", false, true, 9223372036854775807L / 1024},
        // v1: the cgroup's own "swap", never its children's "total_swap".
        {"cache 1\nswap 4096\ntotal_swap 8192\n", true, true, 4},
        {"swapcached 4096\nswap 2048\nswap 4096\n", true, true, 2},
        {"total_swap 4096\n", true, false, 0},
        {"swap x\nswap 1024", true, true, 1},
        {"swap\n", true, false, 0},
    };
    for (const Case& c : cases) {
        long kb = -7;
        bool known = c.v1 ? memory_stat_swap_kb(c.text, kb) : swap_current_kb(c.text, kb);
        EXPECT_EQ(known, c.known) << c.text;
        if (c.known) {
            EXPECT_EQ(kb, c.kb) << c.text;
        }
    }
}

TEST(CgroupText, MountRootIsTheLastCgroupMountAtThePoint) {
    const std::string host =
        "25 1 0:23 / /sys rw,nosuid - sysfs sysfs rw\n"
        "32 25 0:29 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
        "36 32 0:33 /.. /sys/fs/cgroup/memory rw,relatime shared:7 master:2 - cgroup cgroup "
        "rw,memory\n"
        "42 32 0:39 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
    struct Case {
        std::string text, point;
        bool found;
        std::string root;
    } cases[] = {
        {host, "/sys/fs/cgroup/memory", true, "/.."},
        {host, "/sys/fs/cgroup/unified", true, "/"},
        {host, "/sys/fs/cgroup", false, ""},  // the tmpfs below the hierarchies
        {host, "/sys/fs", false, ""},
        // A later mount hides the one below: a cgroup bind-mounted over another.
        {"1 0 0:1 / /c rw - cgroup2 cgroup2 rw\n2 0 0:1 /a\\040b /c rw - cgroup2 cgroup2 rw\n",
         "/c", true, "/a b"},
        {"1 0 0:1 / /c rw - cgroup2 cgroup2 rw\n2 0 0:2 / /c rw - tmpfs tmpfs rw\n", "/c", false,
         ""},
        {"1 0 0:1 / /my\\040cgroup rw - cgroup2 none rw", "/my cgroup", true, "/"},
        // A backslash without three octal digits after it is itself.
        {"1 0 0:1 /x\\y\\01 /c rw - cgroup2 none rw\n", "/c", true, "/x\\y\\01"},
        // Lines cut short, or without the separator, are no mounts.
        {"1 0 0:1 / /c rw cgroup2\n", "/c", false, ""},
        {"1 0 0:1 /\n", "/c", false, ""},
        {"", "/c", false, ""},
    };
    for (const Case& c : cases) {
        std::string root = "unchanged";
        EXPECT_EQ(cgroup_mount_root(c.text, c.point, root), c.found) << c.text;
        EXPECT_EQ(root, c.found ? c.root : "unchanged") << c.text;
    }
}

TEST(CgroupText, PathsAreTiedOnlyUnderTheMountsRoot) {
    struct Case {
        const char* root;
        const char* path;
        const char* under;  // nullptr: not under the mount
    } cases[] = {
        {"/", "/system.slice/a.service", "/system.slice/a.service"},
        {"/", "/", "/"},
        {"/system.slice", "/system.slice/a.service", "/a.service"},
        {"/system.slice", "/system.slice", "/"},
        {"/system.slice", "/system.slicer/a", nullptr},
        {"/system.slice", "/user.slice", nullptr},
        // The host's hierarchy seen from inside a cgroup namespace.
        {"/..", "/x", nullptr},
        {"/..", "/", nullptr},
        {"/../..", "/x", nullptr},
    };
    for (const Case& c : cases) {
        std::string under = "unchanged";
        EXPECT_EQ(path_under_mount_root(c.root, c.path, under), c.under != nullptr)
            << c.root << " " << c.path;
        EXPECT_EQ(under, c.under ? c.under : "unchanged") << c.root << " " << c.path;
    }
}

// The first of the Uid numbers is the one kept, up to 4294967295; one more, a negative number or
// no line gives -1. Only the tab after "Name:" is dropped, so " x " keeps its blanks, and named
// tells an empty name from a missing one. Of repeated fields the first is used.
TEST(HolderStatus, RealUidAndTheWholeName) {
    struct Case {
        std::string text;
        long uid;
        bool named;
        std::string name;
    } cases[] = {
        {"Name:\tWeb Content\nUmask:\t0022\nUid:\t1000\t0\t0\t0\nGid:\t1000\n", 1000, true,
         "Web Content"},
        {"Name:\t x \nUid:\t4294967295\t0\n", 4294967295L, true, " x "},
        {"Uid:\t4294967296\nName:\tbig\n", -1, true, "big"},
        {"Uid:\t-1\n", -1, false, ""},
        {"Name:\nUid: 7", 7, true, ""},
        {"Name:\tfirst\nName:\tsecond\nUid:\t1\nUid:\t2\n", 1, true, "first"},
        {"State:\tS\n", -1, false, ""},
    };
    for (const Case& c : cases) {
        HolderStatus s = parse_holder_status(c.text);
        EXPECT_EQ(s.uid, c.uid) << c.text;
        EXPECT_EQ(s.named, c.named) << c.text;
        EXPECT_EQ(s.name, c.name) << c.text;
    }
}

TEST(GroupCache, AnyKeyComesBackFromItsLine) {
    std::vector<SwapGroup> groups(7);
    const std::string keys[] = {"/system.slice/a.service",
                                "two words",
                                "back\\slash\\n",
                                "new\nline",
                                "?",
                                vanished_key,
                                "shared"};
    for (std::size_t i = 0; i < groups.size(); ++i) {
        groups[i].key = keys[i];
        groups[i].held_kb = static_cast<long>(100 - i);
        groups[i].processes = 1;
    }
    groups[6].held_kb = 0;  // a proportional group whose shares round to 0 kB is kept
    SwapGroup gone;         // holds no process: not kept
    gone.key = "gone";
    groups.push_back(gone);
    std::string text = group_cache_text(groups);
    EXPECT_EQ(text,
              "100 /system.slice/a.service\n99 two words\n98 back\\\\slash\\\\n\n"
              "97 new\\nline\n96 ?\n95 \\0\n0 shared\n");
    std::vector<SwapGroup> back = parse_group_cache(text);
    ASSERT_EQ(back.size(), 7u);
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].key, keys[i]);
        EXPECT_EQ(back[i].held_kb, groups[i].held_kb);
    }
}

TEST(GroupCache, BadLinesAreSkipped) {
    std::vector<SwapGroup> back = parse_group_cache(
        "12\n"             // no key
        "x /a\n"           // no number
        "5\t/tab\n"        // not one blank
        "3 bad\\escape\n"  // an escape we never write
        "4 trailing\\\n"
        "-5 /negative\n"
        "7 \n"  // an empty key is a key
        "8 /last");
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].key, "");
    EXPECT_EQ(back[1].key, "/last");
}

// A cache of any size costs one bounded read: 65,536 groups at most, the rest unread.
TEST(GroupCache, AHugeCacheIsReadOnlyUpToItsBound) {
    std::string text;
    for (int i = 0; i < 70000; ++i) text += "1 /gone/cg" + std::to_string(i) + "\n";
    std::vector<SwapGroup> back = parse_group_cache(text);
    ASSERT_EQ(back.size(), 65536u);
    EXPECT_EQ(back.back().key, "/gone/cg65535");
}
