// The host's counters the activity over an interval is made of: /proc/vmstat's swap lines, as
// the kernel writes them and as a table of odd texts has them.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "swap/read/host_swap_files.h"

TEST(VmstatSwaps, TheKernelsOwnFileGivesItsTwoCounters) {
    std::ifstream file("/proc/vmstat");
    std::stringstream text;
    text << file.rdbuf();
    std::istringstream words(text.str());
    std::string name;
    unsigned long long value = 0, in = 0, out = 0;
    while (words >> name >> value) {
        if (name == "pswpin") in = value;
        if (name == "pswpout") out = value;
    }
    const VmstatSwaps got = parse_vmstat_swaps(text.str());
    ASSERT_TRUE(got.present);
    EXPECT_EQ(got.pswpin, in);
    EXPECT_EQ(got.pswpout, out);
}

TEST(VmstatSwaps, BothLinesOfDigitsAndTheLaterOneWins) {
    struct Case {
        const char* text;
        bool present;
        unsigned long long in, out;
    } cases[] = {
        {"nr_free_pages 5\npswpin 12\npswpout 34\n", true, 12, 34},
        {"pswpin 1\npswpout 2\npswpin 3\n", true, 3, 2},
        {"pswpin 1\npswpout x\n", false, 1, 0},
        {"pswpin 1\n", false, 1, 0},
        {"pswpin  1\npswpout 2\n", false, 0, 2},  // not one blank
        {"pswpin 18446744073709551616\npswpout 2\n", false, 0, 2},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        const VmstatSwaps got = parse_vmstat_swaps(c.text);
        EXPECT_EQ(got.present, c.present) << c.text;
        EXPECT_EQ(got.pswpin, c.in) << c.text;
        EXPECT_EQ(got.pswpout, c.out) << c.text;
    }
}
