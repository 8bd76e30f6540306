// The start time of a process: field 22 of its stat line, counted after the command name.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "swap/read/start_time.h"
#include "swap/read/stat_fields.h"
#include "tests/support/proc_fixture.h"

namespace {

// Field 22 of /proc/<pid>/stat read the plain way: after the last ')', skip 19 fields.
long long reference_start_time(int pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::stringstream text;
    text << file.rdbuf();
    std::string line = text.str();
    // The command name may itself hold ')', so the search runs from the end of the line; what is
    // left starts at field 3, the state.
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    std::string field;
    // Each extraction overwrites the one before, so after twenty of them field holds number 22.
    for (int i = 3; i <= 22; ++i) fields >> field;
    // This throws when there is no stat file to read, as field is then empty: call it only while
    // pid still exists.
    return std::stoll(field);
}

}  // namespace

// In the rows starting "42 (x) S", S is field 3, -1 is field 8, the nine zeros after it are 9 to
// 17, 20 is field 18, and 555 lands on 22. A value one past the long long range is refused, not
// clamped, and a newline does not count as a blank between fields.
TEST(StartTime, IsField22CountedAfterTheName) {
    struct Case {
        std::string text;
        bool ok;
        long long start;
    } cases[] = {
        {stat_text(42, "bash", 1200), true, 1200},
        {stat_text(42, "a b) (c", 7), true, 7},  // a name with blanks and parentheses
        {stat_text(42, ")", 0), true, 0},
        {stat_text(42, "x", 9223372036854775807), true, 9223372036854775807},
        {"42 (x) S 1 2 3 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 555", true, 555},  // nothing after it
        {"42 (x) S 1 2 3 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 555\n", true, 555},
        {"42 (x) S 1 2 3 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0", false, -1},  // cut before it
        {"42 (x) S 1 2 3 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 ", false, -1},
        {"42 (x) S 1 2 3 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 -5 1", false, -1},
        {"42 (x) S 1 2 3 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 12a 1", false, -1},
        {"42 (x) S 1 2 3 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 9223372036854775808 1", false, -1},
        {"42 (x) S 1 2\n3 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 555 1", false, -1},
        {"42 x S 1 2 3 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 555 1", false, -1},  // no name
        {"", false, -1},
    };
    for (const Case& c : cases) {
        // The rejected rows expect this same -1, so a parser that stored a value before it failed
        // would be caught.
        long long start = -1;
        EXPECT_EQ(parse_start_time(c.text, start), c.ok) << c.text;
        EXPECT_EQ(start, c.start) << c.text;
    }
}

TEST(StartTime, IsReadForEachHolderFromTheProcessTable) {
    pid_t child = fork();
    if (child == 0) {
        pause();
        _exit(0);
    }
    ASSERT_GT(child, 0);
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    // Without this wait the exited child would stay a zombie, which still has a stat file and a
    // start time.
    waitpid(gone, nullptr, 0);

    std::vector<SwapEntry> entries(3);
    entries[0].pid = getpid();
    entries[1].pid = child;
    entries[2].pid = gone;
    read_start_times(entries, "/proc");
    EXPECT_EQ(entries[0].start_time, reference_start_time(getpid()));
    EXPECT_EQ(entries[1].start_time, reference_start_time(child));
    EXPECT_EQ(entries[2].start_time, -1);  // the process has gone
    // The child may die only now, since the reference read above needs its stat file.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);

    ProcTree tree;
    tree.add_stat(7, 31337);
    tree.add_without_status("8");
    std::vector<SwapEntry> fixture(2);
    fixture[0].pid = 7;
    fixture[1].pid = 8;
    read_start_times(fixture, tree.root());
    EXPECT_EQ(fixture[0].start_time, 31337);
    EXPECT_EQ(fixture[1].start_time, -1);
}

// Field 12 of the same line: the major faults, whatever the command name holds.
TEST(StatFields, MajorFaultsAreTheTwelfthField) {
    // In the first row S is field 3, 1234 field 10 and 57 field 12. The second needs the last ')'
    // to be found and holds the largest 64-bit count; one more than that, in the third, is
    // refused.
    struct Case {
        const char* text;
        bool ok;
        unsigned long long faults;
    } cases[] = {
        {"4211 (postgres) S 1 4211 4211 0 -1 4194560 1234 0 57 0 12 3 0 0 20 0 1 0 500 1 2\n", true,
         57},
        {"7 (a) b) 9) R 1 7 7 0 -1 0 1 0 18446744073709551615 0\n", true, 18446744073709551615ULL},
        {"7 (x) R 1 7 7 0 -1 0 1 0 18446744073709551616 0\n", false, 0},
        {"7 (x) R 1 7 7 0 -1 0 1 0\n", false, 0},
        {"7 (x) R 1 7 7 0 -1 0 1 0 -5 0\n", false, 0},
    };
    for (const Case& c : cases) {
        unsigned long long faults = 0;
        EXPECT_EQ(parse_major_faults(c.text, faults), c.ok) << c.text;
        EXPECT_EQ(faults, c.faults) << c.text;
    }
}
