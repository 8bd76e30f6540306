// The texts the grouped views read: /proc/<pid>/cgroup, memory.swap.current, memory.stat,
// the status fields of a holder, and the group caches.
#include <gtest/gtest.h>

#include "swap/cgroup_text.h"
#include "swap/group_cache.h"
#include "swap/holder_status.h"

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
        {"cache 1\nswap 4096\ntotal_swap 8192\n", true, true, 8},
        {"total_swapcached 4096\ntotal_swap 2048\ntotal_swap 4096\n", true, true, 2},
        {"swap 4096\n", true, false, 0},
        {"total_swap x\ntotal_swap 1024", true, true, 1},
        {"total_swap\n", true, false, 0},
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
