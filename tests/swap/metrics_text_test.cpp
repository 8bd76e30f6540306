// The exposition text of fixture process tables, byte for byte.
#include <unistd.h>

#include <climits>
#include <cstring>

#include <gtest/gtest.h>

#include "swap/render/metrics_text.h"
#include "swap/read/process_scan.h"
#include "swap/read/swap_pss.h"
#include "tests/support/proc_fixture.h"
#include "swap/view/metrics_view.h"

namespace {

// The whole exposition: the per-process series lines as given (the proportional ones only with
// pss_series), then the four single values; the proportional sum is total_bytes unless given.
std::string exposition(const std::string& series, const std::string& processes,
                       const std::string& total_bytes, const std::string& proportional_bytes = "",
                       const std::string* pss_series = nullptr) {
    // A null pss_series leaves the family out altogether; a pointer to an empty string would still
    // give its HELP and TYPE lines.
    const std::string pss_family =
        pss_series ? "# HELP pagelore_process_swap_pss_bytes Proportional swap (SwapPss) of one "
                     "process, for the largest users only.\n"
                     "# TYPE pagelore_process_swap_pss_bytes gauge\n" +
                         *pss_series
                   : std::string();
    return "# HELP pagelore_process_swap_bytes Swap in use by one process, for the largest users "
           "only.\n"
           "# TYPE pagelore_process_swap_bytes gauge\n" +
           series + pss_family +
           "# HELP pagelore_swap_processes Processes with at least 1 kB in swap.\n"
           "# TYPE pagelore_swap_processes gauge\n"
           "pagelore_swap_processes " +
           processes +
           "\n"
           "# HELP pagelore_processes_swap_bytes Swap in use by all processes together.\n"
           "# TYPE pagelore_processes_swap_bytes gauge\n"
           "pagelore_processes_swap_bytes " +
           total_bytes +
           "\n"
           "# HELP pagelore_processes_swap_proportional_bytes Proportional swap (SwapPss) of all "
           "processes together, shared pages counted once; VmSwap for a process whose SwapPss "
           "cannot be read.\n"
           "# TYPE pagelore_processes_swap_proportional_bytes gauge\n"
           "pagelore_processes_swap_proportional_bytes " +
           (proportional_bytes.empty() ? total_bytes : proportional_bytes) +
           "\n"
           "# HELP pagelore_scan_duration_seconds Time the scan of the process table took.\n"
           "# TYPE pagelore_scan_duration_seconds gauge\n"
           "pagelore_scan_duration_seconds 0.250000\n";
}

std::string metrics_of(const ProcTree& tree, int top_n, bool pss = false) {
    std::vector<SwapEntry> entries;
    long total = 0;
    EXPECT_TRUE(scan_processes(entries, total, tree.root()));
    read_swap_pss(entries, tree.root());
    std::string out;
    HostRoots roots;
    roots.proc = tree.root();
    format_metrics(out, entries, total, top_n, 0.25, pss, roots);
    return out;
}

}  // namespace

// Three swap users in directory order unlike their ranking, an idle process, a kernel thread,
// a process that left between the listing and the read, and entries that are no processes.
struct MetricsFixture : ::testing::Test {
    ProcTree tree;
    void SetUp() override {
        // Pids rise 11, 22, 33 while the sizes rank 22, 33, 11, so output in directory order would
        // not pass.
        tree.add_process(11, "small", "1000");
        tree.add_process(22, "big", "5000");
        tree.add_process(33, "a-name-longer-than-the-report-column", "3000");
        tree.add_process(44, "idle", "0");
        tree.add_process(2, "kthreadd", "");
        tree.add_without_status("55");
        // A link to nowhere is listed like a process directory but cannot be opened, as when a
        // process leaves after the listing.
        ASSERT_EQ(symlink((tree.dir / "nowhere").c_str(), (tree.dir / "56").c_str()), 0);
        // Not a number, so its 999 kB must stay out of both the count and the total.
        tree.add("self", status_text("self", "999"));
    }
};

// top_n limits only the series: the count stays 3 and the total (5000 + 3000 + 1000) * 1024 =
// 9216000 in each case. A limit above the number of users shows them all, and 0 or less shows
// none, with the HELP and TYPE lines still there.
TEST_F(MetricsFixture, SeriesFollowTheRankingUpToTopN) {
    const std::string big = "pagelore_process_swap_bytes{pid=\"22\",name=\"big\"} 5120000\n";
    const std::string mid =
        "pagelore_process_swap_bytes{pid=\"33\",name=\"a-name-longer-than-the-report-column\"} "
        "3072000\n";
    const std::string small = "pagelore_process_swap_bytes{pid=\"11\",name=\"small\"} 1024000\n";
    struct Case {
        int top_n;
        std::string series;
    } cases[] = {
        {10, big + mid + small},
        {1000, big + mid + small},
        {3, big + mid + small},
        {2, big + mid},
        {1, big},
        {0, ""},
        {-1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top_n);
        EXPECT_EQ(metrics_of(tree, c.top_n), exposition(c.series, "3", "9216000"));
    }
}

// The proportional sum always; with --pss the proportional series too, ranked by their own
// number and only for the processes whose smaps_rollup gave one.
TEST_F(MetricsFixture, ProportionalSwapSumsSharesAndVmSwapWhereUnread) {
    // By VmSwap 22 leads 33, but by SwapPss 33 leads with 2500 kB against 1000, so the two
    // families must rank apart.
    tree.add_rollup(22, 1000);
    tree.add_rollup(33, 2500);
    tree.add_file("11/smaps_rollup", "no SwapPss line\n");
    const std::string series =
        "pagelore_process_swap_bytes{pid=\"22\",name=\"big\"} 5120000\n"
        "pagelore_process_swap_bytes{pid=\"33\",name=\"a-name-longer-than-the-report-column\"} "
        "3072000\n";
    const std::string first =
        "pagelore_process_swap_pss_bytes{pid=\"33\",name=\"a-name-longer-than-the-report-"
        "column\"} 2560000\n";
    const std::string both =
        first + "pagelore_process_swap_pss_bytes{pid=\"22\",name=\"big\"} 1024000\n";
    // 1000 + 2500 kB proportional, and 1000 kB of VmSwap for the one without SwapPss.
    EXPECT_EQ(metrics_of(tree, 2), exposition(series, "3", "9216000", "4608000"));
    EXPECT_EQ(metrics_of(tree, 2, true), exposition(series, "3", "9216000", "4608000", &both));
    // With a limit of 1 each family picks its own leader: pid 22 by VmSwap, where substr keeps the
    // first line and its newline, and pid 33 by SwapPss. The sums still cover all three processes.
    EXPECT_EQ(metrics_of(tree, 1, true), exposition(series.substr(0, series.find('\n') + 1), "3",
                                                    "9216000", "4608000", &first));
}

// An empty swap figure, a 0 and a missing status file all count as no swap user, so the single
// values are 0 and the series family keeps just its HELP and TYPE lines.
TEST(Metrics, FamiliesStayWhenNoProcessHoldsSwap) {
    ProcTree tree;
    tree.add_process(1, "init", "");
    tree.add_process(20, "idle", "0");
    tree.add_without_status("30");
    EXPECT_EQ(metrics_of(tree, 10), exposition("", "0", "0"));

    ProcTree empty;
    EXPECT_EQ(metrics_of(empty, 10), exposition("", "0", "0"));
}

// The label is the name the process was given: all of it, blanks and all, with the status
// file's escapes undone ("\\" a backslash, "\n" a newline, a lone backslash as it is), then
// escaped as the format wants.
TEST(Metrics, NamesAreWholeEscapedAndCannotBreakALine) {
    ProcTree tree;
    tree.add_process(1, "quote\"d", "9");
    tree.add_process(2, "back\\slash\\n", "8");
    tree.add_process(9, "bs\\\\back", "1");
    tree.add_process(3, "\x1b]0;owned\a\x7f", "7");
    tree.add_process(4, "caf\xC3\xA9-\xE6\x97\xA5\xE6\x9C\xAC", "6");
    tree.add_process(5,
                     "c1\xC2\x9B"
                     "31m",
                     "5");
    tree.add_process(6, "stray\xFF\xC3z", "4");
    // 254 bytes and a two-byte character: the 255-byte name ends in half of it.
    tree.add_process(7, std::string(254, 'x') + "\xC3\xA9", "3");
    tree.add_process(8, "first second", "2");
    EXPECT_EQ(metrics_of(tree, 10),
              exposition("pagelore_process_swap_bytes{pid=\"1\",name=\"quote\\\"d\"} 9216\n"
                         "pagelore_process_swap_bytes{pid=\"2\",name=\"back\\\\slash\\n\"} 8192\n"
                         "pagelore_process_swap_bytes{pid=\"3\",name=\"?]0;owned??\"} 7168\n"
                         "pagelore_process_swap_bytes{pid=\"4\",name=\"caf\xC3\xA9-\xE6\x97\xA5"
                         "\xE6\x9C\xAC\"} 6144\n"
                         "pagelore_process_swap_bytes{pid=\"5\",name=\"c1??31m\"} 5120\n"
                         "pagelore_process_swap_bytes{pid=\"6\",name=\"stray??z\"} 4096\n"
                         "pagelore_process_swap_bytes{pid=\"7\",name=\"" +
                             std::string(254, 'x') +
                             "?\"} 3072\n"
                             "pagelore_process_swap_bytes{pid=\"8\",name=\"first second\"} "
                             "2048\n"
                             "pagelore_process_swap_bytes{pid=\"9\",name=\"bs\\\\back\"} 1024\n",
                         "9", "46080"));
}

// Bytes a status file cannot carry in a name (it ends at a newline, the scan at a blank).
TEST(Metrics, LabelValueEscapesWhatTheScanCannotProduce) {
    // A newline becomes a backslash and an n, while tab, carriage return and NUL become "?". The
    // NUL case gives its length, since a plain literal would end at the NUL.
    struct Case {
        std::string name, label;
    } cases[] = {
        {"two\nlines", "two\\nlines"},       {"tab\there", "tab?here"}, {"cr\rlf\n", "cr?lf\\n"},
        {std::string("nul\0x", 5), "nul?x"}, {"\\\"\n", "\\\\\\\"\\n"}, {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(metrics_label_value(c.name), c.label) << c.label;
}

TEST(Metrics, BytesSaturateInsteadOfOverflowing) {
    SwapEntry huge;
    huge.pid = 9;
    std::strcpy(huge.name, "huge");
    huge.swap_kb = LONG_MAX;
    std::vector<SwapEntry> entries{huge};
    std::string out;
    ProcTree gone;  // the process has ended: its series keeps the scan's name
    HostRoots roots;
    roots.proc = gone.root();
    format_metrics(out, entries, LONG_MAX, 10, 0.25, false, roots);
    EXPECT_EQ(out, exposition("pagelore_process_swap_bytes{pid=\"9\",name=\"huge\"} "
                              "9223372036854775807\n",
                              "1", "9223372036854775807"));
}

namespace {

// A charged_kb of -1 means that the charge is not known, which differs from a charge of 0.
SwapGroup group(const std::string& key, long held_kb, long charged_kb = -1) {
    SwapGroup g;
    g.key = key;
    g.held_kb = held_kb;
    g.processes = 1;
    g.charged_kb = charged_kb;
    return g;
}

}  // namespace

// Only "/system.slice/a.service" gets a charge line, 4000 * 1024 = 4096000: the two after it have
// no known charge, and "/c" with its known 0 falls outside the top 3.
TEST(GroupMetrics, TopGroupsWithTheChargeWhereItIsKnown) {
    std::vector<SwapGroup> cgroups = {group("/system.slice/a.service", 3000, 4000),
                                      group("/b\"", 2000), group("?", 1000), group("/c", 500, 0)};
    std::string out;
    format_group_metrics(out, cgroups, GroupKey::cgroup, 3);
    EXPECT_EQ(
        out,
        "# HELP pagelore_cgroup_swap_bytes Swap held by the processes of one cgroup, for the "
        "largest only.\n"
        "# TYPE pagelore_cgroup_swap_bytes gauge\n"
        "pagelore_cgroup_swap_bytes{cgroup=\"/system.slice/a.service\"} 3072000\n"
        "pagelore_cgroup_swap_bytes{cgroup=\"/b\\\"\"} 2048000\n"
        "pagelore_cgroup_swap_bytes{cgroup=\"?\"} 1024000\n"
        "# HELP pagelore_cgroup_swap_charged_bytes Swap the kernel has charged to one cgroup, "
        "for the largest only.\n"
        "# TYPE pagelore_cgroup_swap_charged_bytes gauge\n"
        "pagelore_cgroup_swap_charged_bytes{cgroup=\"/system.slice/a.service\"} 4096000\n");

    out.clear();
    // With no groups the user family still has its HELP and TYPE lines, and no charge family
    // follows it.
    format_group_metrics(out, {}, GroupKey::user, 10);
    EXPECT_EQ(out,
              "# HELP pagelore_user_swap_bytes Swap held by the processes of one user, for the "
              "largest only.\n"
              "# TYPE pagelore_user_swap_bytes gauge\n");
}

// Keys that differ only in bytes a label shows as '?' would be two series with one label set,
// which a scraper refuses: they are one series, summed, ranked as one.
TEST(GroupMetrics, KeysOfOneLabelAreOneSeries) {
    // None of the x names beats 3000 alone, but as "x?" they make 2000 + 1500 + 10 = 3510 kB, or
    // 3594240 bytes. Summing has to come before the cut to one series, or "big" would win.
    std::vector<SwapGroup> names = {group("big", 3000), group("x\x01", 2000), group("x\x02", 1500),
                                    group("x?", 10)};
    std::string out;
    format_group_metrics(out, names, GroupKey::name, 1);
    EXPECT_EQ(out,
              "# HELP pagelore_name_swap_bytes Swap held by the processes of one name, for the "
              "largest only.\n"
              "# TYPE pagelore_name_swap_bytes gauge\n"
              "pagelore_name_swap_bytes{name=\"x?\"} 3594240\n");
    // An unknown charge adds nothing: -1 and 7 give 7 * 1024 = 7168, not 6 * 1024.
    std::vector<SwapGroup> cgroups = {group("/a\x01", 10, -1), group("/a\x02", 10, 7)};
    out.clear();
    format_group_metrics(out, cgroups, GroupKey::cgroup, 5);
    EXPECT_NE(out.find("pagelore_cgroup_swap_charged_bytes{cgroup=\"/a?\"} 7168\n"),
              std::string::npos)
        << out;
}
