// Registering and looking up styles, and the font fallback chain on a real server.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/render/x_fixture.h"
#include "toolkit/render/style.h"
#include "toolkit/render/text.h"

namespace {

Style named(const std::string& name, unsigned long bg) {
    Style s;
    s.name = name;
    s.bg = bg;
    s.valid = true;
    return s;
}

}  // namespace

TEST(StyleLookup, EmptyRegistryGivesTheEmptyStyle) {
    StyleRegistry reg;
    reg.current = 3;
    for (const char* name : {"", "default"}) {
        const Style s = reg.lookup(name);
        EXPECT_FALSE(s.valid);
        EXPECT_EQ(s.border_width, 1);
        EXPECT_EQ(s.corner_radius, 0);
        EXPECT_EQ(s.font, nullptr);
        EXPECT_EQ(s.name, "");
        EXPECT_EQ(s.bg, 0u);
    }
}

TEST(StyleLookup, NamesFindTheFirstMatchElseTheCurrentStyle) {
    struct Case {
        int current;
        std::string name;
        unsigned long bg;  // identifies the style returned
        int current_after;
    } cases[] = {
        {0, "dark", 2, 0},    {1, "dark", 2, 1},   {0, "default", 1, 0},  // duplicates: the first
        {1, "", 2, 1},        {1, "nosuch", 2, 1}, {5, "", 1, 0},  // out of range resets to 0
        {-1, "nosuch", 1, 0}, {3, "Dark", 1, 0},                   // byte for byte
    };
    for (const Case& c : cases) {
        StyleRegistry reg;
        reg.styles = {named("default", 1), named("dark", 2), named("default", 3)};
        reg.current = c.current;
        EXPECT_EQ(reg.lookup(c.name).bg, c.bg) << c.current << " '" << c.name << "'";
        EXPECT_EQ(reg.current, c.current_after) << c.current << " '" << c.name << "'";
    }
}

class Styles : public XTest {
  protected:
    StyleRegistry reg;

    void SetUp() override {
        XTest::SetUp();
        reg.display = dpy;
        reg.screen = DefaultScreen(dpy);
        reg.gc = gc;
    }
};

TEST_F(Styles, AddStyleAllocatesColoursAndFallsBackToFixed) {
    const Rgb bg{45, 45, 48}, active{20, 20, 22}, border{200, 200, 200}, fg{240, 240, 240};
    reg.add_style("dark", bg, active, border, fg, 6, 1, "-bogus-font-that-does-not-exist-*");
    reg.add_style("plain", bg, active, border, fg, 0, 2, "");
    reg.add_style("fixed13", bg, active, border, fg, 6, 1, "-misc-fixed-medium-r-normal--13-*");
    ASSERT_EQ(reg.styles.size(), 3u);
    XFontStruct* fixed = load_font(dpy, "fixed");
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(reg.styles[0].font, fixed);
    EXPECT_EQ(reg.styles[1].font, fixed);
    EXPECT_EQ(reg.styles[2].font, load_font(dpy, "-misc-fixed-medium-r-normal--13-*"));

    const Style s = reg.lookup("dark");
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.name, "dark");
    EXPECT_EQ(s.corner_radius, 6);
    EXPECT_EQ(s.border_width, 1);
    EXPECT_EQ(s.bg, word_of(bg));
    EXPECT_EQ(s.bg_active, word_of(active));
    EXPECT_EQ(s.border, word_of(border));
    EXPECT_EQ(s.fg, word_of(fg));
    EXPECT_EQ(s.bg_rgb, bg);
    EXPECT_EQ(s.fg_rgb, fg);
    EXPECT_EQ(reg.lookup("plain").border_width, 2);

    reg.release();
    EXPECT_TRUE(reg.styles.empty());
    EXPECT_EQ(reg.styles.capacity(), 0u);
    EXPECT_FALSE(reg.lookup("").valid);
}

// A server whose font path holds no fonts at all, so not even "fixed" loads. A connection of
// its own keeps fonts cached for the shared one out of the way.
// Never closed: the caches key on the display pointer, and a closed display's address could
// come back for another connection.
static Display* second_display = nullptr;

TEST_F(Styles, NoLoadableFontPrintsOneLineAndRegistersNothing) {
    char dir_template[] = "/tmp/pagelore-nofonts-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template;
    std::ofstream(dir + "/fonts.dir") << "0\n";

    Display* bare = second_display = XOpenDisplay(nullptr);
    ASSERT_NE(bare, nullptr);
    int saved_count = 0;
    char** saved = XGetFontPath(bare, &saved_count);
    char* empty_path[] = {const_cast<char*>(dir.c_str())};
    XSetFontPath(bare, empty_path, 1);
    XSync(bare, False);

    StyleRegistry none;
    none.display = bare;
    none.screen = DefaultScreen(bare);
    struct Case {
        std::string font;
        std::string line;
    } cases[] = {
        {"-bogus-*", "Failed to load any font (tried: -bogus-*, fixed, helvetica)\n"},
        {"", "Failed to load any font (tried: fixed, helvetica)\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        none.add_style("default", {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, 6, 1, c.font);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        EXPECT_TRUE(none.styles.empty());
    }

    // failures are not cached: once fonts are back, the same registry loads one
    XSetFontPath(bare, saved, saved_count);
    XFreeFontPath(saved);
    XSync(bare, False);
    none.add_style("default", {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, 6, 1, "");
    ASSERT_EQ(none.styles.size(), 1u);
    EXPECT_NE(none.styles[0].font, nullptr);

    unlink((dir + "/fonts.dir").c_str());
    rmdir(dir.c_str());
}

// A font path whose only font is known as "helvetica": the last step of the chain loads it.
// Again a connection of its own, never closed, so that no cached "fixed" answers first.
static Display* helvetica_display = nullptr;

TEST_F(Styles, HelveticaIsTheLastFallback) {
    char dir_template[] = "/tmp/pagelore-helvetica-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template;
    const std::string xlfd = "-misc-fixed-medium-r-normal--20-200-75-75-c-100-iso10646-1";
    {
        std::ifstream font("/usr/share/fonts/X11/misc/10x20.pcf.gz", std::ios::binary);
        ASSERT_TRUE(font) << "xfonts-base is missing";
        std::ofstream(dir + "/10x20.pcf.gz", std::ios::binary) << font.rdbuf();
    }
    std::ofstream(dir + "/fonts.dir") << "1\n10x20.pcf.gz " << xlfd << "\n";
    std::ofstream(dir + "/fonts.alias") << "helvetica " << xlfd << "\n";

    Display* d = helvetica_display = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    int saved_count = 0;
    char** saved = XGetFontPath(d, &saved_count);
    char* path[] = {const_cast<char*>(dir.c_str())};
    XSetFontPath(d, path, 1);
    XSync(d, False);

    StyleRegistry reg;
    reg.display = d;
    reg.screen = DefaultScreen(d);
    testing::internal::CaptureStdout();
    reg.add_style("default", {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, 6, 1, "-bogus-*");
    const std::string printed = testing::internal::GetCapturedStdout();

    XSetFontPath(d, saved, saved_count);
    XFreeFontPath(saved);
    XSync(d, False);
    for (const char* name : {"fonts.alias", "fonts.dir", "10x20.pcf.gz"})
        unlink((dir + "/" + name).c_str());
    rmdir(dir.c_str());

    EXPECT_EQ(printed, "");
    ASSERT_EQ(reg.styles.size(), 1u);
    EXPECT_EQ(font_height(reg.styles[0].font), 20);
}
