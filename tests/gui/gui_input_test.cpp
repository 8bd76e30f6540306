// Real input through the X server (XTest) into the real binary: the buttons, the entry and
// the check box run their actions, echo each result on stdout and show it in the window.
#include "tests/gui/gui_fixture.h"

#include <X11/Xproto.h>
#include <X11/keysym.h>

#include <regex>
#include <sstream>

#include "tests/gui/request_recorder.h"

namespace {

using GuiInput = GuiTest;

const char* const report_head = "total swap in use by processes: ";
const char* const bad_top = "pagelore: GUI top must be between 0 and 100 (empty = 10)\n";

struct Region {
    int x, y, width, height;
};
const Region text_view{20, 152, 720, 360};
const Region status_strip{20, 124, 720, 22};

std::vector<uint32_t> grab(Display* dpy, Window window, const Region& r) {
    return grab_pixels(dpy, window, r.x, r.y, r.width, r.height);
}

// The rows under the last total line of out; other processes on the host may hold swap, so
// only a bound of a count is known, or 0 exactly.
int rows_of_last_report(const std::string& out) {
    static const std::regex row(" *[0-9]+ .{20} +[0-9]+ kB.*");
    const std::size_t head = out.rfind(report_head);
    if (head == std::string::npos) return -1;
    std::istringstream lines(out.substr(head));
    std::string line;
    std::getline(lines, line);
    int rows = 0;
    while (std::getline(lines, line) && std::regex_match(line, row)) ++rows;
    return rows;
}

TEST_F(GuiInput, ButtonsEntryAndCheckBoxRunTheirActions) {
    const std::string home = dir.path + "/home", cache = home + "/.cache/quarry/pagelore.cache";
    GuiProcess gui;
    Window window = start_gui(gui, {}, {"HOME=" + home});
    ASSERT_NE(window, 0u) << gui.err();
    const std::vector<uint32_t> launch_view = grab(dpy, window, text_view);
    const std::vector<uint32_t> launch_status = grab(dpy, window, status_strip);
    auto reports_reach = [&](int n) {
        return wait_until([&] { return count_of(gui.out(), report_head) >= n; }, 10);
    };

    // "Scan processes" with the box clear: a report, no trend cache
    click(dpy, window, 100, 99);
    ASSERT_TRUE(reports_reach(2)) << gui.out() << gui.err();
    EXPECT_TRUE(wait_until([&] { return grab(dpy, window, text_view) != launch_view; }, 5));
    EXPECT_FALSE(path_exists(cache));

    // a row count typed into the entry, then Return
    click(dpy, window, 400, 28);
    type_text(dpy, "3");
    press_key(dpy, XK_Return);
    ASSERT_TRUE(reports_reach(3)) << gui.out() << gui.err();
    const int rows = rows_of_last_report(gui.out());
    EXPECT_GE(rows, 0) << gui.out();
    EXPECT_LE(rows, 3) << gui.out();

    // out of range: refused before any scan
    press_key(dpy, XK_BackSpace);
    type_text(dpy, "101");
    press_key(dpy, XK_Return);
    EXPECT_TRUE(wait_until([&] { return gui.err() == bad_top; }, 10)) << gui.err();

    // no leading digits: a scan of zero rows, the total line alone
    for (int i = 0; i < 3; ++i) press_key(dpy, XK_BackSpace);
    type_text(dpy, "abc");
    press_key(dpy, XK_Return);
    ASSERT_TRUE(reports_reach(4)) << gui.out() << gui.err();
    EXPECT_EQ(rows_of_last_report(gui.out()), 0) << gui.out();

    // the box ticked: the scan keeps the trend cache
    for (int i = 0; i < 3; ++i) press_key(dpy, XK_BackSpace);
    click(dpy, window, 560, 99);
    click(dpy, window, 100, 99);
    ASSERT_TRUE(reports_reach(5)) << gui.out() << gui.err();
    EXPECT_TRUE(path_exists(cache));

    click(dpy, window, 260, 99);
    EXPECT_TRUE(wait_until([&] { return count_of(gui.out(), "selftest: ok (") == 1; }, 10))
        << gui.out();

    // the example again: the same text view as at launch, under another status
    click(dpy, window, 435, 99);
    ASSERT_TRUE(reports_reach(7)) << gui.out() << gui.err();
    EXPECT_TRUE(wait_until([&] { return grab(dpy, window, text_view) == launch_view; }, 5));
    EXPECT_NE(grab(dpy, window, status_strip), launch_status);

    EXPECT_EQ(close_gui(gui, window), 0);
    EXPECT_EQ(count_of(gui.out(), example_report), 2);
    EXPECT_EQ(gui.err(), bad_top);
}

// One click on "Scan processes" paints three frames: the pressed face, the one the callback
// paints after the scan, and the one the event loop paints for the taken release. With soft
// shapes on, none of them makes or frees a graphics context: the ones the shapes fill with
// are kept from the first frame on. Each frame ends in its snapshot, a copy from the window:
// the frames are counted by those, as the server's recording has been seen to leave out
// some requests of a frame (its first clear and text) on a busy server without MIT-SHM.
TEST_F(GuiInput, ScanClickPaintsThreeFramesAndKeepsItsGraphicsContexts) {
    GuiProcess gui;
    Window window = start_gui(gui, {"--theme", "github-dark"});
    ASSERT_NE(window, 0u) << gui.err();
    ASSERT_TRUE(wait_events_handled(dpy, window, 20)) << gui.err();  // the launch is done
    RequestRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.start(display_name, window, error)) << error;

    click(dpy, window, 100, 99);
    // The server may deliver an event sent with XSendEvent before the fake input it was sent
    // after: wait for the click's frames first, then let an Expose, answered from the snapshot
    // once every event before it has been handled, show that no other frame follows.
    ASSERT_TRUE(wait_until(
        [&] {
            recorder.pump();
            return recorder.copies_from(window) >= 3;
        },
        20))
        << recorder.copies_from(window) << " frames";
    send_full_expose(dpy, window);
    ASSERT_TRUE(wait_until(
        [&] {
            recorder.pump();
            return recorder.copies_into(window) > 0;
        },
        20));
    EXPECT_EQ(recorder.copies_from(window), 3);
    EXPECT_EQ(recorder.count(X_CreateGC), 0);
    EXPECT_EQ(recorder.count(X_FreeGC), 0);
    recorder.stop();
    EXPECT_EQ(close_gui(gui, window), 0);
    EXPECT_EQ(count_of(gui.out(), report_head), 2) << gui.out();
}

}  // namespace
