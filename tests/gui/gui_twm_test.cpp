// The real binary under a reparenting window manager (twm) on its own private X server:
// the first frame is painted before twm has mapped the window, so drawing it meets X
// protocol errors that must not end the program.
#include "tests/gui/gui_fixture.h"

#include <signal.h>

#include <cstring>
#include <set>

#include "tests/gui/request_recorder.h"
#include "tests/gui/twm_session.h"
#include "tests/support/xvfb.h"

namespace {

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
    // the widgets are on it, not just the background
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 2 < image.rgb.size(); i += 3)
        colours.insert(
            static_cast<uint32_t>(image.rgb[i] << 16 | image.rgb[i + 1] << 8 | image.rgb[i + 2]));
    EXPECT_GT(colours.size(), 50u);
}

}  // namespace
