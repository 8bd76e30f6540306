/*
 * Builds small fake process tables on disk, scans them, and compares the text report made from the
 * result byte for byte. scan_processes fills a list of SwapEntry and a total in kB; format_report
 * then ranks that list in place and appends a total line and the top rows to a string. The scan
 * tests run the reader against a directory tree, while the report tests skip it and hand in
 * entries made in memory, so a failure points at one half or the other.
 */
#include <unistd.h>

#include <climits>
#include <cstring>

#include <gtest/gtest.h>

#include "swap/read/process_scan.h"
#include "swap/view/report.h"
#include "swap/render/view_text.h"
#include "tests/support/proc_fixture.h"
#include "swap/view/view_build.h"

// strncpy stops one byte short of the array, so a longer name is cut and the last byte keeps what
// SwapEntry's own initialisation gave it.
static SwapEntry entry(int pid, const std::string& name, long swap_kb) {
    SwapEntry e;
    e.pid = pid;
    std::strncpy(e.name, name.c_str(), sizeof e.name - 1);
    e.swap_kb = swap_kb;
    return e;
}

TEST(Scan, KeepsSwapUsersAndSkipsWhatItCannotRead) {
    ProcTree tree;
    tree.add_process(1, "init", "");  // no VmSwap line, like a kernel thread
    tree.add_process(20, "idle", "0");
    tree.add_process(300, "lab hold 2", "2048");
    tree.add_process(4000, "a-very-long-process-name-indeed", "4096");
    // Listed as pid 12 with 10 kB, where "self", which has no leading digit, is passed over.
    tree.add("12abc", status_text("digits-first", "10"));  // pid from the leading digits
    tree.add("self", status_text("self", "999"));          // not a process entry
    tree.add_without_status("sys");
    tree.add_without_status("55");  // gone before its status was read
    tree.add_without_status("56");
    // Unlike 55, this status exists as a name in the directory, but opening it fails because the
    // link's target is missing.
    ASSERT_EQ(symlink((tree.dir / "nowhere").c_str(), (tree.dir / "56/status").c_str()), 0);
    // Name starts 601 bytes in and VmSwap 2118 bytes in, each behind an overlong line, so both
    // must be found however the reader splits its input.
    tree.add("57", std::string(600, 'x') + "\nName:\tlonglines\n" + std::string(1500, 'y') +
                       "\nVmSwap:\t1 kB\n");

    std::vector<SwapEntry> entries;
    long total = 0;
    ASSERT_TRUE(scan_processes(entries, total, tree.root()));
    // The 0 kB of "idle" adds nothing; counting "self" too would give 7154 instead of 6155.
    EXPECT_EQ(total, 2048 + 4096 + 10 + 1);

    std::string report;
    format_report(report, entries, total, 10, false, "");
    EXPECT_EQ(report,
              "total swap in use by processes: 6155 kB (4 processes using swap)\n"
              "  4000 a-very-long-process-     4096 kB\n"
              "   300 lab                      2048 kB\n"
              "    12 digits-first               10 kB\n"
              "    57 longlines                   1 kB\n");
    // The list itself is left ranked, for the trend cache written from it.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].pid, 4000);
    EXPECT_EQ(entries[3].pid, 57);
}

TEST(Scan, FailsOnlyWhenTheTableCannotBeOpened) {
    TempDir tmp;
    std::vector<SwapEntry> entries;
    long total = 0;
    // Cleared first, so that ENOENT below can only come from this scan and not from an earlier
    // call.
    errno = 0;
    EXPECT_FALSE(scan_processes(entries, total, tmp / "missing"));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(entries.empty());

    EXPECT_TRUE(scan_processes(entries, total, tmp.path));  // empty table: nothing in swap
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(total, 0);
}

TEST(Report, RowCountFollowsTopN) {
    const std::string total_line =
        "total swap in use by processes: 700 kB (3 processes using swap)\n";
    const std::string rows[] = {
        "     3 third                     400 kB\n",
        "     1 first                     200 kB\n",
        "     2 second                    100 kB\n",
    };
    // Zero and negative limits give no rows, and a limit past the end gives all three. The total
    // line counts all three holders whatever the limit.
    struct Case {
        int top_n;
        std::string expected;
    } cases[] = {
        {0, total_line},
        {-1, total_line},
        {INT_MIN, total_line},
        {2, total_line + rows[0] + rows[1]},
        {3, total_line + rows[0] + rows[1] + rows[2]},
        {INT_MAX, total_line + rows[0] + rows[1] + rows[2]},
    };
    for (const Case& c : cases) {
        // Made anew for each case because format_report reorders it; the input is deliberately
        // unranked (200, 100, 400).
        std::vector<SwapEntry> entries = {entry(1, "first", 200), entry(2, "second", 100),
                                          entry(3, "third", 400)};
        // Text already in the string must survive: the report is appended.
        std::string out = "kept\n";
        format_report(out, entries, 700, c.top_n, false, "");
        EXPECT_EQ(out, "kept\n" + c.expected) << "top_n " << c.top_n;
    }

    std::vector<SwapEntry> none;
    std::string out;
    // With no entries, neither the flag nor the cache path adds a line.
    format_report(out, none, 0, 10, true, "/nonexistent/cache");
    EXPECT_EQ(out, "total swap in use by processes: 0 kB (0 processes using swap)\n");
}

TEST(Report, ControlBytesInNamesShowAsQuestionMarksInTheirColumn) {
    // The column is 20 bytes, not characters, and the cut comes before the replacement. After 17
    // letters a three-byte bidirectional control still fits and becomes one '?' with two blanks;
    // after 18 only its first two bytes remain, and they show as \xe2 and '?'.
    struct Case {
        std::string name, column;  // column: the 20 bytes the row shows
    } cases[] = {
        {"\x1b[31mred", "?[31mred            "},
        {"bell\a\b", "bell??              "},
        {"tab\there", "tab?here            "},
        {"del\x7f", "del?                "},
        {"rawc1\x9b\x85", "rawc1??             "},
        {"utf8c1\xc2\x9b\xc2\x80", "utf8c1????          "},
        {"caf\xc3\xa9", "caf\xc3\xa9               "},                    // printable UTF-8 stays
        {"\xc4\x80\xe2\x96\xb2", "\xc4\x80\xe2\x96\xb2               "},  // U+0100 and a triangle
        {std::string(19, 'a') + "\xc3\xa9", std::string(19, 'a') + "\xc3"},  // cut mid-character
        {std::string(18, 'a') + "\xe2\x9b\x94", std::string(18, 'a') + "\xe2?"},
        {"x\x1b" + std::string(30, 'y'), "x?" + std::string(18, 'y')},
        // Bidirectional controls, one '?' each: the rest of the row keeps its order.
        {"a\xe2\x80\xaetxt.exe", "a?txt.exe           "},
        {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae", "?????               "},
        {"\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "????                "},
        {"\xe2\x80\xa9\xe2\x81\xaa", "\xe2\x80\xa9\xe2\x81\xaa              "},  // their neighbours
        {std::string(17, 'a') + "\xe2\x80\xae", std::string(17, 'a') + "?  "},
        {std::string(18, 'a') + "\xe2\x80\xae", std::string(18, 'a') + "\xe2?"},  // cut: no control
    };
    for (const Case& c : cases) {
        std::vector<SwapEntry> entries = {entry(77, c.name, 5)};
        std::string out;
        format_report(out, entries, 5, 1, false, "");
        // Skips the total line, leaving the one row to compare.
        EXPECT_EQ(out.substr(out.find('\n') + 1), "    77 " + c.column + "        5 kB\n")
            << c.name;
    }
}
