// The GUI window of the real binary on the private X server: how it starts, looks to the
// server and to a window manager, and how it ends.
#include "tests/gui/gui_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>

#include "app/theme.h"
#include "tests/gui/request_recorder.h"
#include "tests/support/run_process.h"
#include "tests/support/xvfb.h"

namespace {

using GuiWindow = GuiTest;

// Covers a whole normal run: start, window properties, an ignored message, a close request. The
// output is compared in full only after the exit, so a report printed twice would fail as surely
// as a missing one.
TEST_F(GuiWindow, LaunchShowsTheExampleOnceAndClosingExitsZeroWithOneShutdownRow) {
    const std::string log = dir.path + "/logs/gui.csv";
    GuiProcess gui;
    Window window = start_gui(gui, {"--logging", log, "--interval", "0.2"});
    ASSERT_NE(window, 0u) << gui.err();

    char* title = nullptr;
    ASSERT_TRUE(XFetchName(dpy, window, &title));
    EXPECT_STREQ(title, "pagelore - larchpane");
    XFree(title);
    XWindowAttributes attrs;
    ASSERT_TRUE(XGetWindowAttributes(dpy, window, &attrs));
    // The X server reports the union of the masks selected by all clients, so one extra bit from
    // any other connection, this test's included, breaks the equality.
    EXPECT_EQ(attrs.all_event_masks, 163917);  // nobody else selects events on it
    Atom* protocols = nullptr;
    int count = 0;
    ASSERT_TRUE(XGetWMProtocols(dpy, window, &protocols, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(protocols[0], XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    XFree(protocols);

    // Another protocol word is not a close request.
    send_protocol_message(dpy, window, XInternAtom(dpy, "WM_TAKE_FOCUS", False));
    // The synthetic Expose sent here queues behind the protocol message, so its answer shows that
    // the message was taken first. Without this wait, running() could be true merely because the
    // program had not read the message yet.
    ASSERT_TRUE(wait_events_handled(dpy, window, 20)) << gui.err();
    EXPECT_TRUE(gui.running());

    EXPECT_EQ(close_gui(gui, window), 0);
    EXPECT_EQ(gui.out(), example_report);
    EXPECT_EQ(gui.err(), "");
    expect_log_of_one_run(log);
}

// Each way of ending must leave the same traces: status 0, nothing on stderr, one run in the log
// and no screenshot file.
TEST_F(GuiWindow, SignalsAndAClosePendingAScreenshotEndWithOneShutdownRow) {
    struct Case {
        const char* name;
        int signal;  // 0: close through WM_DELETE_WINDOW
        bool screenshot;
    };
    const std::vector<Case> cases = {
        {"SIGTERM", SIGTERM, false},
        {"SIGINT", SIGINT, false},
        {"SIGHUP", SIGHUP, false},  // the terminal was closed
        {"closed before the screenshot", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string log = dir.path + "/end.csv", shot = dir.path + "/end.png";
        // The cases share one log path. Deleting the file keeps the shutdown row of the case
        // before from standing in for a missing one.
        std::remove(log.c_str());
        std::vector<std::string> args = {"--logging", log, "--interval", "0.2"};
        if (c.screenshot) args.insert(args.end(), {"--screenshot", shot});
        GuiProcess gui;
        Window window = start_gui(gui, args);
        ASSERT_NE(window, 0u) << gui.err();
        // Signal 0 delivers nothing, it only probes the process, so that value is free to mark the
        // case that closes the window instead.
        if (c.signal) {
            kill(gui.pid, c.signal);
            EXPECT_EQ(gui.wait(5), 0);
        } else {
            EXPECT_EQ(close_gui(gui, window), 0);
        }
        EXPECT_EQ(gui.err(), "");
        expect_log_of_one_run(log);
        EXPECT_FALSE(path_exists(shot));
    }
}

// The two paths fail for different reasons: the first is a directory, the second a file whose
// header is not the log's. The run ends by itself, so no window is looked for.
TEST_F(GuiWindow, UnusableLogEndsTheRunWithStatusTwoBeforeTheExampleIsShown) {
    const std::string other = dir.path + "/other.csv";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the program opens it.
    std::ofstream(other) << "when,what\n";
    for (const std::string& log : {dir.path, other}) {
        SCOPED_TRACE(log);
        ProcessOptions options;
        options.set_env = {"DISPLAY=" + display_name};
        ProcessResult run = run_process({pagelore_binary(), "--logging", log}, options);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(run.err.rfind("error: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(log), std::string::npos) << run.err;
        // One newline in all means the message is a single line, with no second error after it.
        EXPECT_EQ(count_of(run.err, "\n"), 1) << run.err;
    }
    // A refused file must keep its contents: neither truncated nor given a new header or rows.
    EXPECT_EQ(read_text_file(other), "when,what\n");
}

TEST_F(GuiWindow, SizeAndPlaceFollowGeometryAndFullscreen) {
    struct Case {
        std::vector<std::string> args;
        int x, y, width, height;
    };
    int screen_width = DisplayWidth(dpy, DefaultScreen(dpy)),
        screen_height = DisplayHeight(dpy, DefaultScreen(dpy));
    // The window has a border of one pixel on each side, which X does not count in width and
    // height. Fullscreen therefore expects two pixels less than the screen each way: 798x598 on an
    // 800x600 screen, with the border's outer corner at 0,0.
    const std::vector<Case> cases = {
        {{}, 20, 20, 760, 560},
        {{"--geometry", "400x300"}, 20, 20, 400, 300},
        {{"--fullscreen"}, 0, 0, screen_width - 2, screen_height - 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        GuiProcess gui;
        ASSERT_TRUE(gui.start(c.args, display_name, dir.path));
        Window window = find_gui_window(dpy, 10);
        ASSERT_NE(window, 0u) << gui.err();
        Window root;
        int x, y;
        unsigned width, height, border, depth;
        ASSERT_TRUE(XGetGeometry(dpy, window, &root, &x, &y, &width, &height, &border, &depth));
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(static_cast<int>(width), c.width);
        EXPECT_EQ(static_cast<int>(height), c.height);
        EXPECT_EQ(border, 1u);
        EXPECT_EQ(close_gui(gui, window), 0);
    }
}

TEST_F(GuiWindow, BackgroundIsTheThemeWindowColourOrWhite) {
    const Theme* nord = find_theme("nord");
    ASSERT_NE(nord, nullptr);
    const ThemeColor& c = nord->colors[0];
    struct Case {
        std::vector<std::string> args;
        uint32_t background;
    };
    // The theme's channels are packed as 0xRRGGBB to compare with grabbed pixels: r 0x12, g 0x34,
    // b 0x56 give 0x123456.
    const std::vector<Case> cases = {
        {{}, 0xffffff},
        {{"--theme", "nord"}, static_cast<uint32_t>(c.r << 16 | c.g << 8 | c.b)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::PrintToString(k.args));
        GuiProcess gui;
        Window window = start_gui(gui, k.args);
        ASSERT_NE(window, 0u) << gui.err();
        // the margin left of the widgets, beyond every shadow
        std::vector<uint32_t> margin = grab_pixels(dpy, window, 0, 0, 3, 560);
        // The set reduces the 3x560 strip to its distinct colours. Equality with a set of one
        // means that all 1680 pixels have the background colour, so a single stray pixel fails the
        // test.
        EXPECT_EQ(std::set<uint32_t>(margin.begin(), margin.end()),
                  std::set<uint32_t>{k.background});
        EXPECT_EQ(close_gui(gui, window), 0);
    }
}

TEST_F(GuiWindow, LostServerEndsTheRunWithAMessageAndTheShutdownRow) {
    // This test kills its X server, so it starts one of its own; stopping the fixture's would take
    // the connection dpy away from the other checks.
    XvfbServer server;
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    Display* own = XOpenDisplay(server.display_name.c_str());
    ASSERT_NE(own, nullptr);
    const std::string log = dir.path + "/lost.csv";
    GuiProcess gui;
    ASSERT_TRUE(gui.start({"--logging", log}, server.display_name, dir.path));
    Window window = find_gui_window(own, 10);
    ASSERT_NE(window, 0u) << gui.err();
    ASSERT_TRUE(wait_painted(own, window, 10));
    // Closed while the server still lives: Xlib's default reaction to a broken connection is to
    // exit the process, which here would be the test itself.
    XCloseDisplay(own);
    // The sampler takes its first sample once it gets the CPU, which a painted window does not
    // mean: a server gone before that would leave a log without one.
    ASSERT_TRUE(wait_until(
        [&] {
            const std::string text = read_text_file(log);
            // Two newlines are the header and the first sample.
            return std::count(text.begin(), text.end(), '\n') >= 2;
        },
        10))
        << read_text_file(log);

    server.stop();
    // Status 1 sets a lost server apart from a requested end, which gives 0, yet the log must
    // still be finished with its shutdown row.
    EXPECT_EQ(gui.wait(10), 1);
    EXPECT_EQ(gui.err(), "pagelore: lost connection to the X server\n");
    expect_log_of_one_run(log);
}

}  // namespace
