// --pss and --logic summary on fixture trees: a /proc with status, smaps_rollup, meminfo, swaps
// and pressure/memory files, and a /sys with zram devices.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/summary_command.h"
#include "tests/support/proc_fixture.h"

namespace {

// A parent and three children sharing about 4000 kB of swapped pages, a process sharing nothing,
// and one whose smaps_rollup is missing (another user's, as a non-root run meets it).
void add_sharing_processes(ProcTree& tree) {
    // VmSwap adds up to 4000+3900+3800+3700+3000+3500 = 21900 kB, the plain total in the tests
    // below. The process with 0 is left out of the count, so seven entries give "6 processes using
    // swap".
    tree.add_process(100, "parent", "4000");
    tree.add_process(101, "child", "3900");
    tree.add_process(102, "child", "3800");
    tree.add_process(103, "child", "3700");
    tree.add_process(200, "lone", "3000");
    tree.add_process(300, "other", "3500");
    tree.add_process(400, "idle", "0");
    // The four shares add up to the one shared copy: 1300+1200+1000+500 = 4000 kB. With 3000 for
    // 200 and the VmSwap of 300 (3500) used in place of its missing rollup, the proportional total
    // is 10500 kB. Changing any of these numbers moves the expected texts of most tests here.
    tree.add_rollup(100, 1300);
    tree.add_rollup(101, 1200);
    tree.add_rollup(102, 1000);
    tree.add_rollup(103, 500);
    tree.add_rollup(200, 3000);
    tree.add_rollup(400, 0);
}

// gtest builds a new fixture for each test, so no cache file carries over from one test to the
// next, while the runs inside one test share the same home and so see each other's caches.
struct PssFixture : ::testing::Test {
    ProcTree tree;
    TempDir home;
    void SetUp() override { add_sharing_processes(tree); }
    RunResult run(const std::vector<std::string>& args) {
        // HOME has to point into the temporary directory while the command runs, because the trend
        // caches are written below it, in .cache/quarry.
        ScopedEnv env("HOME", home.path.c_str());
        return run_console_on(args, tree.roots());
    }
};

// The 6 counts processes with swap in use, not all seven in the tree. Being a plain char pointer,
// this can be joined with + only next to a std::string.
const char* const unread_note =
    "* VmSwap, not proportional: smaps_rollup could not be read (1 of 6 processes)\n";

}  // namespace

TEST_F(PssFixture, RowsAreRankedByProportionalSwapAndUnreadOnesMarked) {
    const std::string pss_total =
        "total proportional swap in use by processes: 10500 kB (6 processes using swap)\n";
    // Process 300 comes first because its full VmSwap, 3500 kB, is ranked among the shares of the
    // others. The parent, first in the plain report with 4000 kB, drops to third with 1300 kB.
    const std::string pss_rows =
        "   300 other                    3500 kB *\n"
        "   200 lone                     3000 kB\n"
        "   100 parent                   1300 kB\n"
        "   101 child                    1200 kB\n"
        "   102 child                    1000 kB\n"
        "   103 child                     500 kB\n";
    // The substr in the second case cuts out the first two rows: a row is 39 characters and a
    // newline, 40 in all, and the " *" of the first row adds 2, so 2 * 40 + 2 = 82 bytes. A change
    // of column width or of the mark must change that sum too.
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
    // The rollup holds the same 3500 kB as the VmSwap it replaces, so the total and the ranking
    // stay as they were and the mark and the note are the whole difference.
    tree.add_rollup(300, 3500);
    RunResult r = run({"--pss", "-n", "1"});
    EXPECT_EQ(r.output,
              "total proportional swap in use by processes: 10500 kB (6 processes using swap)\n"
              "   300 other                    3500 kB\n");
}

// The proportional numbers have a cache of their own: a --pss --trend run after a plain one
// sees every row as new, and each kind goes on comparing with its own.
TEST_F(PssFixture, ProportionalTrendNeverComparesWithAPlainCache) {
    const std::string plain_cache = home / ".cache/quarry/pagelore.cache";
    const std::string pss_cache = home / ".cache/quarry/pagelore.pss.cache";
    // The runs in this test build on each other through the cache files, so their order matters:
    // this one must come first to find no cache and show "new".
    RunResult plain = run({"--trend", "-n", "1"});
    EXPECT_EQ(plain.output,
              "total swap in use by processes: 21900 kB (6 processes using swap)\n"
              "   100 parent                   4000 kB new\n");
    const std::string plain_saved = read_text_file(plain_cache);
    EXPECT_EQ(plain_saved.substr(0, 9), "100 4000\n");
    // Checked before the first --pss run, since that run creates the file.
    EXPECT_FALSE(path_exists(pss_cache));

    const std::string pss_head = "total proportional swap in use by processes: ";
    const std::string head = pss_head + "10500 kB (6 processes using swap)\n";
    // Process 100 is already in the plain cache with 4000 kB. If that cache were read here, its
    // row would show a drop to 1300 kB and not "new".
    RunResult first = run({"--pss", "--trend", "-n", "3"});
    EXPECT_EQ(first.output, head +
                                "   300 other                    3500 kB new *\n"
                                "   200 lone                     3000 kB new\n"
                                "   100 parent                   1300 kB new\n" +
                                unread_note);
    // The saved text is compared whole, so a --pss run that rewrote the plain cache, even with
    // other numbers for the same pids, would fail here.
    EXPECT_EQ(read_text_file(plain_cache), plain_saved);
    // All six rows are saved although -n 3 showed three, so a row that enters the view later still
    // has a number to compare with. Process 300 is saved with its VmSwap and without a mark; the
    // process with 0 kB is not saved.
    EXPECT_EQ(read_text_file(pss_cache),
              "300 3500\n200 3000\n100 1300\n101 1200\n102 1000\n103 500\n");

    // Only the share of 100 grows, by 200 kB: the total goes from 10500 to 10700 and the row stays
    // third, below 3000. Its VmSwap is untouched, which is why the plain run further down still
    // expects "=".
    tree.add_rollup(100, 1500);
    // The three escaped bytes are the UTF-8 form of an upward triangle. Process 300 gets "=" with
    // its mark after it: a fallback number takes part in the trend like the others.
    RunResult second = run({"--pss", "--trend", "-n", "3"});
    EXPECT_EQ(second.output, pss_head + "10700 kB (6 processes using swap)\n" +
                                 "   300 other                    3500 kB = *\n"
                                 "   200 lone                     3000 kB =\n"
                                 "   100 parent                   1500 kB \xE2\x96\xB2 +200 kB\n" +
                                 unread_note);
    // Two --pss runs lie between this and the first plain run, and the comparison is still with
    // that first one: 4000 against 4000 gives "=".
    RunResult plain_again = run({"--trend", "-n", "1"});
    EXPECT_EQ(plain_again.output,
              "total swap in use by processes: 21900 kB (6 processes using swap)\n"
              "   100 parent                   4000 kB =\n");

    // The selftest's round trip uses the same cache as the run it belongs to.
    RunResult selftest = run({"--pss", "--selftest", "-n", "0"});
    // With -n 0 the rows are gone but the total and the note remain, and the selftest line comes
    // last. Its 10700 kB is the proportional total after the change to process 100, not the 21900
    // kB of VmSwap.
    EXPECT_EQ(selftest.output, pss_head + "10700 kB (6 processes using swap)\n" + unread_note +
                                   "selftest: ok (6 swap users, total 10700 kB, cache " +
                                   pss_cache + ")\n");
}

namespace {

// Used swap is SwapTotal less SwapFree: 8388604 - 8152076 = 236528 kB, or 2.8%. The Used column in
// swaps_text adds up to the same, 200000 + 36528; keep the two in step when changing either.
const std::string meminfo_text =
    "MemTotal:       24678064 kB\n"
    "SwapCached:         1024 kB\n"
    "SwapTotal:       8388604 kB\n"
    "SwapFree:        8152076 kB\n"
    "Zswap:              2048 kB\n"
    "Zswapped:           8192 kB\n";
// The same before the kernel had zswap's lines in meminfo.
const std::string without_zswap =
    "SwapCached: 1024 kB\nSwapTotal: 8388604 kB\nSwapFree: 8152076 kB\n";
// The doubled backslash puts the four characters \040 into the file, the kernel's way of writing a
// space in a path. The summary prints them as they are, so the name stays one word on the device
// line.
const std::string swaps_text =
    "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n"
    "/dev/zram0                              partition\t4194300\t\t200000\t\t100\n"
    "/swap\\040file                           file\t\t4194304\t\t36528\t\t-2\n";
// The summary shows avg10 and avg300; avg60 and total are there to be skipped.
const std::string pressure_text =
    "some avg10=0.12 avg60=0.50 avg300=1.75 total=123456\n"
    "full avg10=0.00 avg60=0.10 avg300=0.95 total=65432\n";

// Segments of 4000 and 1000 kB in swap, one with none, and a key too large for an int.
const std::string sysv_shm_text =
    "       key      shmid perms       size  cpid  lpid nattch   uid   gid  cuid  cgid  atime  "
    "dtime  ctime     rss     swap\n"
    "         0         7  1600    8388608   300   300      0     0     0     0     0  0  0  0  "
    "4194304  4096000\n"
    "1234567890123456789   8   600    8388608   301   301      2     0     0     0     0  0  0  0  "
    "0  1024000\n"
    "-5         9   600       4096   302   302      0     0     0     0     0  0  0  0  4096  0\n";

// The sharing processes (all rollups readable) on a host with every file of the summary.
struct SummaryHost {
    ProcTree tree;
    TempDir sys;
    // The numbers are chosen to come out as whole kB, so that each expected line can be worked out
    // by hand from the files written here.
    SummaryHost() {
        add_sharing_processes(tree);
        // With this rollup all six processes are readable, so the summary has neither a mark nor a
        // note at its end.
        tree.add_rollup(300, 3500);
        tree.add_file("meminfo", meminfo_text);
        tree.add_file("swaps", swaps_text);
        tree.add_file("pressure/memory", pressure_text);
        write_text_file(sys / "module/zswap/parameters/enabled", "Y\n");
        write_text_file(sys / "block/zram0/disksize", "4294967296\n");
        // The first two numbers are the original and the compressed size in bytes: 204800000 /
        // 1024 = 200000 kB and 51200000 / 1024 = 50000 kB.
        write_text_file(sys / "block/zram0/mm_stat",
                        "204800000 51200000 52000000        0 52000000        0        0\n");
        // The expected line lists zram0, zram5, zram10, so devices are ordered by number; sorted
        // as text, zram10 would come before zram5.
        write_text_file(sys / "block/zram10/disksize", "1073741824\n");
        // Four columns are fewer than zram0 has, yet the device is still shown with its two sizes,
        // both 0 kB.
        write_text_file(sys / "block/zram10/mm_stat", "       0        0        0        0\n");
        write_text_file(sys / "block/zram5/disksize", "1073741824\n");  // no mm_stat
        write_text_file(sys / "block/zram2/disksize", "0\n");           // not set up
        // The zeros matter once a case below removes this device's disksize: the device is then
        // listed, with 0 kB for both sizes.
        write_text_file(sys / "block/zram2/mm_stat", "0 0 0 0 0 0 0\n");
        // A block device of another kind, which must not turn up on the zram line.
        write_text_file(sys / "block/vda/size", "0\n");
        // The swap column is in bytes: 4096000 + 1024000 is 4000 + 1000 = 5000 kB. The segment
        // with 0 is not counted, hence "2 segments".
        tree.add_file("sysvipc/shm", sysv_shm_text);
        // A parent whose own charge is what its child leaves of it, and four more: three named.
        tree.add_file("cgroup/cgroup.controllers", "memory\n");
        // A cgroup's number includes its children's: 153600000 bytes are 150000 kB, less 50000 for
        // inner leaves 100000 as its own. With 50000, 20000, 3000 and 1000 for the others the sum
        // is 174000 kB in 5 cgroups. Adding the files up as they stand would count inner twice.
        tree.add_file("cgroup/tmp.mount/memory.swap.current", "153600000\n");
        tree.add_file("cgroup/tmp.mount/inner/memory.swap.current", "51200000\n");
        tree.add_file("cgroup/b/memory.swap.current", "20480000\n");
        tree.add_file("cgroup/c/memory.swap.current", "3072000\n");
        tree.add_file("cgroup/d/memory.swap.current", "1024000\n");
    }
    // This is initialised from sys, so it must stay declared after it. It is a copy that a case
    // can point elsewhere, as "no /sys" does, without touching the directory itself.
    std::string sys_root = sys.path;
    RunResult summary() { return run_summary_on({}, roots_at(tree.root(), sys_root)); }
};

// The remainder's line and its parts, each a number in kB or "not available" (empty).
std::string remainder_lines(const std::string& not_held, const std::string& sysv,
                            const std::string& charged, const std::string& other) {
    // Counts and cgroup names below are fixed text, because the command prints them uncut even
    // when the amount before them is limited: 95000 kB charged still goes with "/tmp.mount 100000
    // kB".
    auto kb = [](const std::string& n) { return n.empty() ? "not available" : n + " kB"; };
    return "not held by any process: " +
           (not_held.empty()
                ? "not available\n"
                : not_held + " kB (shared memory, tmpfs, pages on their way in or out)\n") +
           "  SysV shared memory: " +
           (sysv.empty() ? "not available" : sysv + " kB in 2 segments") +
           "\n  charged to cgroups without a holder: " +
           (charged.empty() ? "not available"
                            : charged +
                                  " kB in 5 cgroups (/tmp.mount 100000 kB, /tmp.mount/inner 50000 "
                                  "kB, /b 20000 kB)") +
           "\n  other: tmpfs, memfd, pages in flight: " + kb(other) + "\n";
}

// The index of an entry is what the cases below use to replace it, so the order is fixed, and one
// entry may hold several lines (3 and 7 do). The remainder is used swap less the proportional
// total, 236528 - 10500 = 226028 kB; taking off 5000 and 174000 leaves 47028 for the last part.
const std::string full_summary[] = {
    "swap space: 8388604 kB, used 236528 kB (2.8%)\n",
    "held by processes: 21900 kB in 6 processes, proportional 10500 kB\n",
    "swap cache: 1024 kB (pages both in memory and in swap, also counted above and below)\n",
    remainder_lines("226028", "5000", "174000", "47028"),
    "zswap: 8192 kB stored, 2048 kB compressed\n",
    "zram: zram0 200000 kB original, 50000 kB compressed; zram5 not available; zram10 0 kB "
    "original, 0 kB compressed\n",
    "memory pressure: some 0.12% (10 s), 1.75% (5 min); full 0.00% (10 s), 0.95% (5 min)\n",
    "device: /dev/zram0 partition, size 4194300 kB, used 200000 kB, priority 100\n"
    "device: /swap\\040file file, size 4194304 kB, used 36528 kB, priority -2\n",
};

// Taking the array by reference with its size makes a list of another length fail to compile,
// which keeps full_summary and the copies made from it at eight entries.
std::string joined(const std::string (&lines)[8]) {
    std::string out;
    for (const std::string& line : lines) out += line;
    return out;
}

}  // namespace

// One swapped page shared by eight processes: each one's share rounds to 0 kB, and so does
// their group's sum. It is saved and compared like any other, never new on every run.
TEST(PssGroups, AZeroKilobyteGroupKeepsItsTrend) {
    ProcTree tree;
    TempDir home;
    // Each process has 4 kB of VmSwap and a share of 4 / 8 = 0.5 kB, given as 0. They still count
    // as "using swap", so that test goes by VmSwap and not by the share.
    for (int pid = 10; pid < 18; ++pid) {
        tree.add_process(pid, "shared", "4");
        tree.add_rollup(pid, 0);
    }
    ScopedEnv env("HOME", home.path.c_str());
    const std::string head =
        "total proportional swap in use by processes: 0 kB (8 processes using swap)\n"
        "    pss kB  processes  change          name\n";
    RunResult first = run_console_on({"--by", "name", "--pss", "--trend"}, tree.roots());
    EXPECT_EQ(first.output, head + "         0          8  new             shared\n");
    // If groups of 0 kB were dropped when the cache is written or read, this second run would say
    // "new" again.
    RunResult second = run_console_on({"--by", "name", "--pss", "--trend"}, tree.roots());
    EXPECT_EQ(second.output, head + "         0          8  =               shared\n");
}

TEST(Summary, EveryLineFromItsFile) {
    // The temporary host lives to the end of this statement, so its directories are still there
    // while the summary reads them.
    RunResult r = SummaryHost().summary();
    EXPECT_EQ(r.output, joined(full_summary));
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(r.status, 0);
}

// Each file missing or cut short gives its own lines' other forms; the rest stay as they were.
TEST(Summary, MissingFilesGiveTheirNotAvailableForms) {
    struct Case {
        // Printed when a case fails; the loop has no other way to tell which one it was.
        const char* what;
        std::function<void(SummaryHost&)> change;
        std::vector<std::pair<int, std::string>> lines;  // index into full_summary, new text
    } cases[] = {
        {"no meminfo",
         [](SummaryHost& f) { unlink((f.tree.dir / "meminfo").c_str()); },
         {{0, "swap space: not available\n"},
          {2, "swap cache: not available\n"},
          {3, remainder_lines("", "5000", "174000", "")},
          {4, "zswap: on, sizes not available\n"}}},
        {"neither meminfo nor the zswap parameter",
         [](SummaryHost& f) {
             // Without meminfo the used amount is unknown, and so are the remainder and its last
             // part. The SysV and cgroup sums come from files of their own and stay.
             unlink((f.tree.dir / "meminfo").c_str());
             // With the parameter gone as well, nothing tells whether zswap is on, so the line
             // says "not available"; where meminfo can be read but lacks the zswap lines, the
             // answer is "off".
             std::filesystem::remove_all(f.sys / "module");
         },
         {{0, "swap space: not available\n"},
          {2, "swap cache: not available\n"},
          {3, remainder_lines("", "5000", "174000", "")},
          {4, "zswap: not available\n"}}},
        {"meminfo without zswap, swap cache or swap free",
         [](SummaryHost& f) { f.tree.add_file("meminfo", "SwapTotal: 100 kB\n"); },
         {{0, "swap space: not available\n"},
          {2, "swap cache: not available\n"},
          {3, remainder_lines("", "5000", "174000", "")},
          {4, "zswap: on, sizes not available\n"}}},
        {"no swap at all, zswap turned off",
         [](SummaryHost& f) {
             // The processes still claim 10500 kB, so the remainder is held at 0 and both known
             // parts are cut to 0 with it. A total of 0 also drops the percentage, which would
             // divide by zero.
             f.tree.add_file("meminfo",
                             "SwapCached: 0 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\nZswap: 0 "
                             "kB\nZswapped: 0 kB\n");
             // A swaps file with just its heading means "none"; a missing one means "not
             // available".
             f.tree.add_file("swaps", "Filename\tType\tSize\tUsed\tPriority\n");
             write_text_file(f.sys / "module/zswap/parameters/enabled", "N\n");
         },
         {{0, "swap space: 0 kB, used 0 kB\n"},
          {2,
           "swap cache: 0 kB (pages both in memory and in swap, also counted above and "
           "below)\n"},
          {3, remainder_lines("0", "0", "0", "0")},
          {4, "zswap: off\n"},
          {7, "device: none\n"}}},
        // Turned off, zswap keeps what it stored until the pages are read back or freed.
        {"zswap turned off with pages still stored",
         [](SummaryHost& f) { write_text_file(f.sys / "module/zswap/parameters/enabled", "0"); },
         {{4, "zswap: off, 8192 kB still stored, 2048 kB compressed\n"}}},
        {"zswap on as 1, meminfo without its lines",
         [](SummaryHost& f) {
             // The parameter is accepted as 1 or 0 as well as Y or N.
             write_text_file(f.sys / "module/zswap/parameters/enabled", "1\n");
             f.tree.add_file("meminfo", without_zswap);
         },
         {{4, "zswap: on, sizes not available\n"}}},
        // Without the parameter (or one that does not parse), meminfo's lines are all there is.
        {"no zswap parameter, meminfo without zswap",
         [](SummaryHost& f) {
             std::filesystem::remove_all(f.sys / "module");
             f.tree.add_file("meminfo", without_zswap);
         },
         {{4, "zswap: off\n"}}},
        {"no zswap parameter, meminfo with zswap",
         [](SummaryHost& f) { std::filesystem::remove_all(f.sys / "module"); },
         {}},
        {"a zswap parameter that does not parse",
         [](SummaryHost& f) {
             write_text_file(f.sys / "module/zswap/parameters/enabled", "maybe\n");
             f.tree.add_file("meminfo", without_zswap);
         },
         {{4, "zswap: off\n"}}},
        {"no /sys",
         [](SummaryHost& f) { f.sys_root = f.sys / "missing"; },
         {{5, "zram: not available\n"}}},
        {"no zram device set up",
         [](SummaryHost& f) {
             // zram2 already has a disksize of 0, so now no device is set up. The block directory
             // is still readable, which makes this "none" and not "not available".
             for (const char* zram : {"zram0", "zram5", "zram10"})
                 write_text_file(f.sys / ("block/" + std::string(zram) + "/disksize"), "0\n");
         },
         {{5, "zram: none\n"}}},
        {"a disksize that cannot be read lists the device",
         [](SummaryHost& f) {
             // A missing disksize is not taken for 0, which would hide the device. zram2 then
             // shows the zeros of its mm_stat, while zram5 has no mm_stat either and is "not
             // available".
             unlink((f.sys / "block/zram2/disksize").c_str());
             unlink((f.sys / "block/zram5/disksize").c_str());
         },
         {{5,
           "zram: zram0 200000 kB original, 50000 kB compressed; zram2 0 kB original, 0 kB "
           "compressed; zram5 not available; zram10 0 kB original, 0 kB compressed\n"}}},
        {"no pressure file",
         [](SummaryHost& f) { unlink((f.tree.dir / "pressure/memory").c_str()); },
         {{6, "memory pressure: not available\n"}}},
        {"pressure without a full line",
         [](SummaryHost& f) {
             // Whole numbers are accepted and printed with two decimals, and the part after the
             // semicolon disappears along with the full line.
             f.tree.add_file("pressure/memory", "some avg10=1.00 avg60=0 avg300=20 total=1\n");
         },
         {{6, "memory pressure: some 1.00% (10 s), 20.00% (5 min)\n"}}},
        {"pressure that does not parse",
         [](SummaryHost& f) { f.tree.add_file("pressure/memory", "some avg10=x\n"); },
         {{6, "memory pressure: not available\n"}}},
        // SysV segments first, then the cgroups' charge, each as far as the remainder goes.
        {"a remainder smaller than its parts",
         [](SummaryHost& f) {
             // Used is 8388604 - 8278104 = 110500 kB, less 10500 proportional leaves 100000. SysV
             // takes its 5000, the cgroups' 174000 is cut to the 95000 left, and 0 remains for the
             // last part.
             f.tree.add_file("meminfo",
                             "SwapCached: 0 kB\nSwapTotal: 8388604 kB\n"
                             "SwapFree: 8278104 kB\nZswap: 2048 kB\nZswapped: 8192 kB\n");
         },
         {{0, "swap space: 8388604 kB, used 110500 kB (1.3%)\n"},
          {2,
           "swap cache: 0 kB (pages both in memory and in swap, also counted above and below)\n"},
          {3, remainder_lines("100000", "5000", "95000", "0")}}},
        {"no /proc/sysvipc/shm",
         [](SummaryHost& f) { unlink((f.tree.dir / "sysvipc/shm").c_str()); },
         {{3, remainder_lines("226028", "", "174000", "52028")}}},
        {"a kernel without the swap column",
         [](SummaryHost& f) {
             // The last column here is rss, 4194304 bytes; it must not be read as swap. The part
             // becomes unknown and its share falls to the last one: 226028 - 174000 = 52028 kB.
             f.tree.add_file("sysvipc/shm",
                             "       key      shmid perms size  cpid  lpid nattch   uid   gid  "
                             "cuid  cgid atime dtime ctime rss\n"
                             "0 7 1600 8388608 300 300 0 0 0 0 0 0 0 0 4194304\n");
         },
         {{3, remainder_lines("226028", "", "174000", "52028")}}},
        {"no cgroup file system",
         [](SummaryHost& f) { std::filesystem::remove_all(f.tree.dir / "cgroup"); },
         {{3, remainder_lines("226028", "5000", "", "221028")}}},
        {"no /proc/swaps",
         [](SummaryHost& f) { unlink((f.tree.dir / "swaps").c_str()); },
         {{7, "device: not available\n"}}},
    };
    for (const Case& c : cases) {
        // A new host for each case, since the changes delete and overwrite files and would
        // otherwise add up.
        SummaryHost f;
        c.change(f);
        std::string expected[8];
        std::copy(std::begin(full_summary), std::end(full_summary), expected);
        // Entries a case does not name keep their full text, so a change that disturbs an
        // unrelated line fails too.
        for (const auto& line : c.lines) expected[line.first] = line.second;
        RunResult r = f.summary();
        EXPECT_EQ(r.output, joined(expected)) << c.what;
        // Missing single files leave the status at 0; the last Summary test shows what a /proc
        // that cannot be read gives.
        EXPECT_EQ(r.status, 0) << c.what;
    }
}

TEST(Summary, NotHeldNeverGoesBelowZeroAndUnreadRollupsAreMarked) {
    SummaryHost host;
    ProcTree& tree = host.tree;
    // Used is 10000 - 4000 = 6000 kB, below the 10500 kB of proportional swap, so the plain
    // difference would be -4500.
    tree.add_file("meminfo", "SwapTotal: 10000 kB\nSwapFree: 4000 kB\nSwapCached: 0 kB\n");
    // Process 300 falls back to its VmSwap, which equals the rollup just removed: the total stays
    // 10500 and gains the mark.
    unlink((tree.dir / "300/smaps_rollup").c_str());
    RunResult r = host.summary();
    const std::string out = r.output;
    EXPECT_NE(out.find("swap space: 10000 kB, used 6000 kB (60.0%)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("held by processes: 21900 kB in 6 processes, proportional 10500 kB *\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\nnot held by any process: 0 kB ("), std::string::npos) << out;
    // The note must be the very end of the output, after the device lines.
    EXPECT_EQ(out.substr(out.size() - std::string(unread_note).size()), unread_note);
}

TEST(Summary, UnreadableProcIsStatusOneAndWordsAreRefused) {
    TempDir tmp;
    // The message names /proc, not the temporary path that was really opened.
    RunResult missing = run_summary_on({}, roots_at(tmp / "missing", tmp.path));
    EXPECT_EQ(missing.output, "");
    EXPECT_EQ(missing.messages,
              std::vector<std::string>{"pagelore: /proc: No such file or directory"});
    EXPECT_EQ(missing.status, 1);

    // The report takes --pss but the summary does not. Status 2 is for a wrong command line, as
    // against 1 for files that cannot be read.
    RunResult word = run_summary_on({"--pss"}, roots_at(tmp.path, tmp.path));
    EXPECT_EQ(word.output, "");
    EXPECT_EQ(word.messages, std::vector<std::string>{"pagelore: unknown option --pss"});
    EXPECT_EQ(word.status, 2);
}

// Grouped, the proportional numbers are summed per group, and a trend compares them with the
// last proportional run of the same key only.
TEST_F(PssFixture, GroupsSumProportionalSwapWithACacheOfTheirOwn) {
    const std::string plain_cache = home / ".cache/quarry/pagelore.name.cache";
    const std::string pss_cache = home / ".cache/quarry/pagelore.name.pss.cache";
    // The three children form one group of 3900+3800+3700 = 11400 kB, ahead of the parent's 4000.
    RunResult plain = run({"--by", "name", "--trend"});
    EXPECT_EQ(plain.output,
              "total swap in use by processes: 21900 kB (6 processes using swap)\n"
              "   held kB  processes  change          name\n"
              "     11400          3  new             child\n"
              "      4000          1  new             parent\n"
              "      3500          1  new             other\n"
              "      3000          1  new             lone\n");
    const std::string plain_saved = read_text_file(plain_cache);

    // A group that counts a process's VmSwap ends in " *", as that process's row does.
    const std::string head =
        "total proportional swap in use by processes: 10500 kB (6 processes using swap)\n"
        "    pss kB  processes  change          name\n";
    // By shares the children come to 1200+1000+500 = 2700 kB and fall from first place to third,
    // so the groups are ranked by the summed shares.
    RunResult first = run({"--by", "name", "--pss", "--trend"});
    EXPECT_EQ(first.output, head +
                                "      3500          1  new             other *\n"
                                "      3000          1  new             lone\n"
                                "      2700          3  new             child\n"
                                "      1300          1  new             parent\n" +
                                unread_note);
    EXPECT_EQ(read_text_file(plain_cache), plain_saved);
    // Group lines put the amount before the name, the reverse of the per-process cache, where the
    // pid comes first. The mark of "other" is not saved.
    EXPECT_EQ(read_text_file(pss_cache), "3500 other\n3000 lone\n2700 child\n1300 parent\n");

    // The options come in another order and with -n 1, yet the same cache is found, and the total
    // still covers all six processes.
    RunResult second = run({"--pss", "--by", "name", "--trend", "-n", "1"});
    EXPECT_EQ(second.output,
              head + "      3500          1  =               other *\n" + unread_note);
    RunResult plain_again = run({"--by", "name", "--trend", "-n", "1"});
    EXPECT_EQ(plain_again.output,
              "total swap in use by processes: 21900 kB (6 processes using swap)\n"
              "   held kB  processes  change          name\n"
              "     11400          3  =               child\n");
}
