// The real binary under a reparenting window manager (twm) on its own private X server:
// the first frame is painted before twm has mapped the window, so drawing it meets X
// protocol errors that must not end the program.
#include "tests/gui/gui_fixture.h"

#include <signal.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "app/theme.h"
#include "tests/gui/request_recorder.h"
#include "tests/gui/twm_session.h"
#include "tests/support/xvfb.h"

namespace {

uint32_t word_of(const ThemeColor& c) { return static_cast<uint32_t>(c.r << 16 | c.g << 8 | c.b); }

uint32_t pixel_at(const DecodedPng& image, int x, int y) {
    const unsigned char* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
    return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
}

// How many pixels of the box (x1, y1) to (x2, y2) of image are exactly colour.
int count_in(const DecodedPng& image, int x1, int y1, int x2, int y2, uint32_t colour) {
    int n = 0;
    for (int y = y1; y < y2; y++)
        for (int x = x1; x < x2; x++) n += pixel_at(image, x, y) == colour;
    return n;
}

// The GUI's top-level window while no window manager has mapped it yet; 0 when none.
Window unmapped_gui_window(Display* dpy) {
    Window root, parent, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(dpy, children[i], &name) && name &&
            std::strcmp(name, "pagelore - larchpane") == 0)
            found = children[i];
        if (name) XFree(name);
    }
    if (children) XFree(children);
    return found;
}

class GuiUnderTwm : public testing::Test {
  protected:
    TempDir dir;
    XvfbServer server;
    TwmSession twm;
    Display* dpy = nullptr;

    void SetUp() override {
        std::string error;
        if (!server.start(error)) GTEST_SKIP() << error;
        dpy = XOpenDisplay(server.display_name.c_str());
        ASSERT_NE(dpy, nullptr);
        ASSERT_TRUE(twm.start(dpy, server.display_name, dir.path)) << "twm did not start";
    }
    void TearDown() override {
        if (dpy) XCloseDisplay(dpy);
    }
};

TEST_F(GuiUnderTwm, RunsInAFrameAndClosesWithStatusZero) {
    // With twm held, the window stays unmapped while the launch frame is painted: its
    // rounded surfaces read back an unviewable window and get protocol errors.
    kill(twm.pid, SIGSTOP);
    GuiProcess gui;
    ASSERT_TRUE(gui.start({"--theme", "dracula"}, server.display_name, dir.path));
    ASSERT_TRUE(wait_until([&] { return gui.out() == example_report; }, 10)) << gui.err();
    // The launch frame and its errors are behind it once the GUI has handled a later event.
    Window unmapped = unmapped_gui_window(dpy);
    ASSERT_NE(unmapped, 0u);
    ASSERT_TRUE(wait_events_handled(dpy, unmapped, 20)) << gui.err();
    EXPECT_TRUE(gui.running()) << gui.err();
    kill(twm.pid, SIGCONT);

    Window window = find_gui_window(dpy, 10);
    ASSERT_NE(window, 0u) << gui.err();
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(dpy, window, &root, &parent, &children, &count));
    if (children) XFree(children);
    EXPECT_NE(parent, root);  // reparented into twm's frame
    ASSERT_TRUE(wait_painted(dpy, window, 10));

    send_protocol_message(dpy, window, XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    EXPECT_EQ(gui.wait(10), 0);
    EXPECT_EQ(gui.out(), example_report);
    EXPECT_EQ(gui.err(), "");
}

TEST_F(GuiUnderTwm, ScreenshotShowsThePaintedWindow) {
    const std::string shot = dir.path + "/twm.png";
    GuiProcess gui;
    ASSERT_TRUE(
        gui.start({"--theme", "dracula", "--screenshot", shot}, server.display_name, dir.path));
    EXPECT_EQ(gui.wait(15), 0);
    EXPECT_EQ(gui.err(), "screenshot written to " + shot + "\n");
    DecodedPng image;
    std::string error;
    ASSERT_TRUE(decode_png(shot, image, error)) << error;
    EXPECT_EQ(image.width, 760);
    EXPECT_EQ(image.height, 560);
    // the widgets' own pixels, in the theme's colours, at the places the GUI gives them
    const Theme* dracula = find_theme("dracula");
    ASSERT_NE(dracula, nullptr);
    const uint32_t window_bg = word_of(dracula->colors[0]), text = word_of(dracula->colors[1]);
    // beside the widgets, beyond every shadow: the window's background
    for (int y = 0; y < image.height; y++)
        for (int x : {0, 1, 2, 752, 759})
            ASSERT_EQ(pixel_at(image, x, y), window_bg) << x << "," << y;
    // the "Scan processes" face, (20, 82) to (180, 116): left of its caption, every row is
    // the surface colour's gradient from a step toward white down to a step toward black
    const ThemeColor& surface = dracula->colors[2];
    for (int y = 84; y < 114; y++) {
        const double t = (y - 82) / 33.0;
        auto gradient = [t](int c) {
            const double top = std::round(c + (255 - c) * 0.07), bottom = std::round(c - c * 0.05);
            return top + (bottom - top) * t;
        };
        const uint32_t got = pixel_at(image, 30, y);
        EXPECT_NEAR(got >> 16, gradient(surface.r), 1.0) << y;
        EXPECT_NEAR(got >> 8 & 255, gradient(surface.g), 1.0) << y;
        EXPECT_NEAR(got & 255, gradient(surface.b), 1.0) << y;
    }
    EXPECT_GT(count_in(image, 58, 82, 142, 116, text), 0) << "the button's caption";
    // the "Top N:" label, (20, 17) to (135, 39): its text on the window's background
    const int label_text = count_in(image, 20, 17, 135, 39, text);
    EXPECT_GT(label_text, 0);
    EXPECT_EQ(label_text + count_in(image, 20, 17, 135, 39, window_bg), 115 * 22);
}

}  // namespace
