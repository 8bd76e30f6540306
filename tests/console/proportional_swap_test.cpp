// --pss on fixture trees: a /proc with status and smaps_rollup files.
#include <gtest/gtest.h>

#include "console/console.h"
#include "tests/support/proc_fixture.h"

namespace {

// A parent and three children sharing about 4000 kB of swapped pages, a process sharing nothing,
// and one whose smaps_rollup is missing (another user's, as a non-root run meets it).
void add_sharing_processes(ProcTree& tree) {
    tree.add_process(100, "parent", "4000");
    tree.add_process(101, "child", "3900");
    tree.add_process(102, "child", "3800");
    tree.add_process(103, "child", "3700");
    tree.add_process(200, "lone", "3000");
    tree.add_process(300, "other", "3500");
    tree.add_process(400, "idle", "0");
    tree.add_rollup(100, 1300);
    tree.add_rollup(101, 1200);
    tree.add_rollup(102, 1000);
    tree.add_rollup(103, 500);
    tree.add_rollup(200, 3000);
    tree.add_rollup(400, 0);
}

struct PssFixture : ::testing::Test {
    ProcTree tree;
    TempDir home;
    void SetUp() override { add_sharing_processes(tree); }
    RunResult run(const std::vector<std::string>& args) {
        ScopedEnv env("HOME", home.path.c_str());
        return run_console_on(args, tree.root());
    }
};

const char* const unread_note =
    "* VmSwap, not proportional: smaps_rollup could not be read (1 of 6 processes)\n";

}  // namespace

TEST_F(PssFixture, RowsAreRankedByProportionalSwapAndUnreadOnesMarked) {
    const std::string pss_total =
        "total swap in use by processes: 10500 kB (6 processes using swap)\n";
    const std::string pss_rows =
        "   300 other                    3500 kB *\n"
        "   200 lone                     3000 kB\n"
        "   100 parent                   1300 kB\n"
        "   101 child                    1200 kB\n"
        "   102 child                    1000 kB\n"
        "   103 child                     500 kB\n";
    struct Case {
        std::vector<std::string> args;
        std::string output;
    } cases[] = {
        {{"--pss"}, pss_total + pss_rows + unread_note},
        {{"--pss", "-n", "2"}, pss_total + pss_rows.substr(0, 2 * 40 + 2) + unread_note},
        // The note explains the total even when no marked row is shown.
        {{"-n", "0", "--pss"}, pss_total + unread_note},
        {{"-n", "3"},
         "total swap in use by processes: 21900 kB (6 processes using swap)\n"
         "   100 parent                   4000 kB\n"
         "   101 child                    3900 kB\n"
         "   102 child                    3800 kB\n"},
    };
    for (const Case& c : cases) {
        RunResult r = run(c.args);
        EXPECT_EQ(r.output, c.output) << c.args.size();
        EXPECT_TRUE(r.messages.empty());
        EXPECT_EQ(r.status, 0);
    }
}

TEST_F(PssFixture, EveryRollupReadMeansNoMarkAndNoNote) {
    tree.add_rollup(300, 3500);
    RunResult r = run({"--pss", "-n", "1"});
    EXPECT_EQ(r.output,
              "total swap in use by processes: 10500 kB (6 processes using swap)\n"
              "   300 other                    3500 kB\n");
}

// The proportional numbers have a cache of their own: a --pss --trend run after a plain one
// sees every row as new, and each kind goes on comparing with its own.
TEST_F(PssFixture, ProportionalTrendNeverComparesWithAPlainCache) {
    const std::string plain_cache = home / ".cache/quarry/pagelore.cache";
    const std::string pss_cache = home / ".cache/quarry/pagelore.pss.cache";
    RunResult plain = run({"--trend", "-n", "1"});
    EXPECT_EQ(plain.output,
              "total swap in use by processes: 21900 kB (6 processes using swap)\n"
              "   100 parent                   4000 kB new\n");
    const std::string plain_saved = read_text_file(plain_cache);
    EXPECT_EQ(plain_saved.substr(0, 9), "100 4000\n");
    EXPECT_FALSE(path_exists(pss_cache));

    const std::string head = "total swap in use by processes: 10500 kB (6 processes using swap)\n";
    RunResult first = run({"--pss", "--trend", "-n", "3"});
    EXPECT_EQ(first.output, head +
                                "   300 other                    3500 kB new *\n"
                                "   200 lone                     3000 kB new\n"
                                "   100 parent                   1300 kB new\n" +
                                unread_note);
    EXPECT_EQ(read_text_file(plain_cache), plain_saved);
    EXPECT_EQ(read_text_file(pss_cache),
              "300 3500\n200 3000\n100 1300\n101 1200\n102 1000\n103 500\n");

    tree.add_rollup(100, 1500);
    RunResult second = run({"--pss", "--trend", "-n", "3"});
    EXPECT_EQ(second.output, head.substr(0, 32) + "10700 kB (6 processes using swap)\n" +
                                 "   300 other                    3500 kB = *\n"
                                 "   200 lone                     3000 kB =\n"
                                 "   100 parent                   1500 kB \xE2\x96\xB2 +200 kB\n" +
                                 unread_note);
    RunResult plain_again = run({"--trend", "-n", "1"});
    EXPECT_EQ(plain_again.output,
              "total swap in use by processes: 21900 kB (6 processes using swap)\n"
              "   100 parent                   4000 kB =\n");

    // The selftest's round trip uses the same cache as the run it belongs to.
    RunResult selftest = run({"--pss", "--selftest", "-n", "0"});
    EXPECT_EQ(selftest.output,
              head.substr(0, 32) + "10700 kB (6 processes using swap)\n" + unread_note +
                  "selftest: ok (6 swap users, total 10700 kB, cache " + pss_cache + ")\n");
}
