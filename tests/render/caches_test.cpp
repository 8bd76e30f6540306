// Colour allocation and the BRAMBLE_NO_CACHE switch of the colour, font and width caches.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "tests/render/x_fixture.h"
#include "tests/support/run_process.h"
#include "toolkit/render/colors.h"
#include "toolkit/render/rounded_style.h"
#include "toolkit/render/text.h"

using Caches = XTest;

TEST_F(Caches, AllocColorGivesTheTrueColorPixelOfTheLowBytes) {
    const int screen = DefaultScreen(dpy);
    struct Case {
        int r, g, b;
        unsigned long pixel;
    } cases[] = {
        {255, 255, 255, 0xFFFFFF}, {18, 52, 86, 0x123456},   {0, 0, 0, 0},
        {1, 128, 254, 0x0180FE},   {300, -1, 256, 0x2CFF00},  // out of range: only the low bytes
                                                              // count
    };
    for (const Case& c : cases) {
        EXPECT_EQ(alloc_color(dpy, screen, c.r, c.g, c.b), c.pixel)
            << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(alloc_color(dpy, screen, c.r, c.g, c.b), c.pixel) << "again";
    }
}

// Runs in the normal test run (caches on) and, through the test below, in child processes
// with BRAMBLE_NO_CACHE set; prints which state it saw.
TEST_F(Caches, FollowTheNoCacheSwitch) {
    const bool off = cache_disabled();
    std::printf("caches: %s\n", off ? "off" : "on");
    std::fflush(stdout);
    const int screen = DefaultScreen(dpy);

    // colours: a cached allocation makes no request
    alloc_color(dpy, screen, 77, 88, 99);
    const unsigned long before = NextRequest(dpy);
    EXPECT_EQ(alloc_color(dpy, screen, 77, 88, 99), 0x4D5863u);
    EXPECT_EQ(NextRequest(dpy) - before, off ? 1u : 0u);

    // fonts: a cached load returns the same record without asking the server
    XFontStruct* first = load_font(dpy, "fixed");
    ASSERT_NE(first, nullptr);
    const unsigned long before_font = NextRequest(dpy);
    XFontStruct* second = load_font(dpy, "fixed");
    EXPECT_EQ(first == second, !off);
    EXPECT_EQ(NextRequest(dpy) == before_font, !off);

    // widths: a cached width survives a change of the font's metrics
    XFontStruct probe = *first;
    probe.per_char = nullptr;
    probe.fid = 424242;
    probe.min_bounds.width = probe.max_bounds.width = 5;
    EXPECT_EQ(text_width(&probe, "abcd"), 20);
    probe.min_bounds.width = probe.max_bounds.width = 9;
    EXPECT_EQ(text_width(&probe, "abcd"), off ? 36 : 20);

    // the answer was fixed at the first cache use
    setenv("BRAMBLE_NO_CACHE", off ? "0" : "1", 1);
    EXPECT_EQ(cache_disabled(), off);
    unsetenv("BRAMBLE_NO_CACHE");
}

TEST(CacheSwitch, OnlyOneOrOnTurnsTheCachesOff) {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    struct Case {
        const char* value;
        const char* state;
    } cases[] = {{"1", "off"}, {"on", "off"}, {"ON", "on"}, {"yes", "on"}, {"0", "on"}};
    for (const Case& c : cases) {
        ProcessOptions options;
        options.set_env = {std::string("BRAMBLE_NO_CACHE=") + c.value};
        const ProcessResult r =
            run_process({self, "--gtest_filter=Caches.FollowTheNoCacheSwitch"}, options);
        EXPECT_EQ(r.status, 0) << c.value << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find(std::string("caches: ") + c.state + "\n"), std::string::npos)
            << c.value << "\n"
            << r.out;
    }
}
