// Frames on a real server: the paint steps with their cleared strips, and the back buffer
// that serves Expose events by a copy instead of a repaint.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/render/x_fixture.h"
#include "toolkit/render/frame.h"
#include "toolkit/render/render_mode.h"

namespace {

const Rgb window_bg{90, 90, 90}, red{220, 0, 0}, blue{0, 0, 220}, black{0, 0, 0};

// The render mode, back_buffer and expose_seen are globals that outlive a test. The fixture starts
// each test with no snapshot and no Expose seen, and puts the mode back afterwards, so the tests
// don't depend on their order.
class Frame : public XTest {
  protected:
    RenderMode saved_mode = RenderMode::Retained;

    void SetUp() override {
        XTest::SetUp();
        saved_mode = render_mode();
        back_buffer = BackBuffer{};
        expose_seen = false;
    }
    void TearDown() override {
        // Freed while dpy is still usable, so before the base class tears down; the reset below
        // then drops the dead pixmap id.
        if (back_buffer.pixmap) XFreePixmap(dpy, back_buffer.pixmap);
        back_buffer = BackBuffer{};
        expose_seen = false;
        render_mode() = saved_mode;
        XTest::TearDown();
    }

    // One step filling the window red.
    std::vector<FrameStep> red_frame(Window win, int w, int h) {
        // The step runs later, inside render_frame, when this function has returned, so win, w and
        // h are captured by value.
        return {{[=] { fill(win, red, 0, 0, w, h); }}};
    }
    // A window that showed a red frame and has its snapshot.
    Window snapshotted(int w, int h) {
        // The order matters: handle_expose has nothing to copy yet and returns false, but it
        // records that an Expose came, without which render_frame takes no snapshot. The mode must
        // already be Retained or Dirty, as Immediate takes none either.
        Window win = make_window(0, 0, w, h, window_bg);
        EXPECT_FALSE(handle_expose(dpy, win, 0, 0, w, h));  // the first Expose
        render_frame(dpy, win, red_frame(win, w, h));
        EXPECT_TRUE(back_buffer.valid);
        return win;
    }
};

}  // namespace

TEST_F(Frame, ClearsTheWindowThenRunsTheStepsInOrder) {
    Window win = make_window(0, 0, 200, 100, window_bg);
    fill(win, black, 0, 0, 200, 100);  // left over: the frame must clear it
    std::vector<int> order;
    // The middle step has no paint function and only clears its strip, so order gets two entries
    // from three steps.
    const std::vector<FrameStep> steps = {
        {[&] {
            order.push_back(1);
            fill(win, red, 0, 0, 200, 60);
        }},
        {nullptr, 20, 30, 100, 20},  // clears (20, 30)-(119, 49)
        {[&] {
            order.push_back(2);
            fill(win, blue, 50, 0, 20, 40);
        }},
    };
    render_frame(dpy, win, steps);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    struct Case {
        int x, y;
        Rgb want;
    } cases[] = {
        {10, 10, red}, {20, 30, window_bg}, {119, 49, window_bg}, {120, 35, red},
        {30, 50, red}, {60, 35, blue},      {60, 45, window_bg},  {10, 80, window_bg},
    };
    // Blue covers rows 0 to 39 and is painted after the strip was cleared, so (60, 35) is blue
    // while (60, 45) shows the background. (119, 49) is the strip's last pixel; (120, 35) and (30,
    // 50) lie just outside it and stay red. (10, 80) is below the red, where only the clearing of
    // the whole window can have removed the black.
    for (const Case& c : cases)
        EXPECT_EQ(pixel_at(win, c.x, c.y), word_of(c.want)) << c.x << "," << c.y;
}

TEST_F(Frame, SnapshotWaitsForTheFirstExposeAndAViewableWindow) {
    render_mode() = RenderMode::Retained;
    Window win = make_window(0, 0, 100, 60, window_bg);
    render_frame(dpy, win, red_frame(win, 100, 60));
    EXPECT_EQ(back_buffer.pixmap, 0u) << "before the first Expose";

    // The same size as win, so that size can't be what tells the two windows apart in the last
    // check.
    Window hidden = make_window(0, 0, 100, 60, window_bg, false);
    EXPECT_FALSE(handle_expose(dpy, hidden, 0, 0, 100, 60));
    // The flag is not kept per window: this Expose of the hidden window also lets win be
    // snapshotted below.
    EXPECT_TRUE(expose_seen);
    render_frame(dpy, hidden, red_frame(hidden, 100, 60));
    EXPECT_EQ(back_buffer.pixmap, 0u) << "a window that is not viewable";

    // An Expose has been seen and win is viewable, so the mode is the one thing left that holds
    // the snapshot back.
    render_mode() = RenderMode::Immediate;
    render_frame(dpy, win, red_frame(win, 100, 60));
    EXPECT_EQ(back_buffer.pixmap, 0u) << "immediate mode";

    render_mode() = RenderMode::Dirty;
    render_frame(dpy, win, red_frame(win, 100, 60));
    ASSERT_NE(back_buffer.pixmap, 0u);
    EXPECT_TRUE(back_buffer.valid);
    EXPECT_EQ(back_buffer.window, win);
    EXPECT_EQ(back_buffer.width, 100);
    EXPECT_EQ(back_buffer.height, 60);
    EXPECT_EQ(read_area(back_buffer.pixmap, 0, 0, 100, 60), read_area(win, 0, 0, 100, 60));

    // a change to Immediate makes every Expose a repaint
    render_mode() = RenderMode::Immediate;
    // The snapshot still fits win in size and window, so the refusal comes from the mode alone.
    EXPECT_FALSE(handle_expose(dpy, win, 0, 0, 100, 60));
    // another window's Expose is not served from this snapshot
    render_mode() = RenderMode::Dirty;
    EXPECT_FALSE(handle_expose(dpy, hidden, 0, 0, 100, 60));
}

TEST_F(Frame, ExposeCopiesBackFromTheSnapshot) {
    const int w = 100, h = 60;
    // In Dirty mode the exposed rectangle is clipped to the window: x -10 with width 30 ends at
    // 20, and y -5 with height 25 ends at 20, which restores (0, 0) to (20, 20). A width of 0
    // stands for the whole window, and Retained ignores the rectangle altogether.
    struct Case {
        const char* what;
        RenderMode mode;
        int x, y, width, height;
        // rx1 and ry1 are exclusive, so all zeros restore nothing.
        int rx0, ry0, rx1, ry1;  // the area restored; empty: none
    } cases[] = {
        {"dirty, inside", RenderMode::Dirty, 10, 20, 30, 15, 10, 20, 40, 35},
        {"dirty, over the top-left edge", RenderMode::Dirty, -10, -5, 30, 25, 0, 0, 20, 20},
        {"dirty, over the bottom-right edge", RenderMode::Dirty, 90, 50, 40, 40, 90, 50, w, h},
        {"dirty, wholly outside", RenderMode::Dirty, 150, 10, 20, 20, 0, 0, 0, 0},
        {"dirty, no width: the whole window", RenderMode::Dirty, 10, 10, 0, 20, 0, 0, w, h},
        {"retained: the whole window", RenderMode::Retained, 10, 20, 30, 15, 0, 0, w, h},
    };
    for (const Case& c : cases) {
        render_mode() = c.mode;
        Window win = snapshotted(w, h);
        // Painted straight into the window, not through render_frame, so the snapshot stays red
        // and each copied pixel shows.
        fill(win, black, 0, 0, w, h);  // the content the server lost
        // True means no repaint is needed, which also holds for the rectangle wholly outside,
        // where nothing is copied.
        EXPECT_TRUE(handle_expose(dpy, win, c.x, c.y, c.width, c.height)) << c.what;
        const std::vector<uint32_t> got = read_area(win, 0, 0, w, h);
        int mismatches = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const bool restored = x >= c.rx0 && x < c.rx1 && y >= c.ry0 && y < c.ry1;
                if (got[static_cast<size_t>(y) * w + x] != word_of(restored ? red : black))
                    mismatches++;
            }
        EXPECT_EQ(mismatches, 0) << c.what;
        // Without a snapshot the next round's first handle_expose returns false again, as
        // snapshotted() expects, although expose_seen stays set.
        XFreePixmap(dpy, back_buffer.pixmap);
        back_buffer = BackBuffer{};
    }
}

TEST_F(Frame, ResizeMakesTheSnapshotStaleUntilTheNextFrame) {
    render_mode() = RenderMode::Retained;
    Window win = snapshotted(100, 60);
    XResizeWindow(dpy, win, 130, 70);
    // Waits until the server has carried out the resize, so the calls below meet a 130 x 70
    // window.
    XSync(dpy, False);
    EXPECT_FALSE(handle_expose(dpy, win, 0, 0, 130, 70));
    // The refused Expose itself marks the 100 x 60 snapshot invalid, and it stays so until a frame
    // replaces it.
    EXPECT_FALSE(back_buffer.valid);
    EXPECT_FALSE(handle_expose(dpy, win, 0, 0, 130, 70)) << "still stale";

    render_frame(dpy, win, red_frame(win, 130, 70));
    EXPECT_TRUE(back_buffer.valid);
    EXPECT_EQ(back_buffer.width, 130);
    EXPECT_EQ(back_buffer.height, 70);
    EXPECT_EQ(read_area(back_buffer.pixmap, 0, 0, 130, 70), read_area(win, 0, 0, 130, 70));
    EXPECT_TRUE(handle_expose(dpy, win, 0, 0, 130, 70));
}

// The mode is read from the environment once per process, so each case runs in a fresh copy of
// this program.
TEST(RenderModeSetting, ComesFromTheEnvironmentExactly) {
    // In this style the child starts the program anew instead of going on from a fork, so it can't
    // inherit a mode this process has already read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* value;  // null: unset
        RenderMode mode;
    } cases[] = {
        {nullptr, RenderMode::Retained},      {"immediate", RenderMode::Immediate},
        {"dirty", RenderMode::Dirty},         {"retained", RenderMode::Retained},
        {"prerender", RenderMode::Retained},  {"fast", RenderMode::Retained},
        {"", RenderMode::Retained},           {"Dirty", RenderMode::Retained},
        {"immediate ", RenderMode::Retained},
    };
    // Names must match exactly: other case, a trailing space, an unknown word or an empty value
    // all give Retained, the same as unset.
    for (const Case& c : cases) {
        // The child reports the mode as its exit code, or 9 if the second call gave another answer
        // than the first. Its setenv calls don't reach this process.
        EXPECT_EXIT(
            {
                if (c.value)
                    setenv("BRAMBLE_RENDER_MODE", c.value, 1);
                else
                    unsetenv("BRAMBLE_RENDER_MODE");
                const RenderMode first = render_mode();
                setenv("BRAMBLE_RENDER_MODE", "immediate", 1);  // too late to count
                _exit(render_mode() == first ? static_cast<int>(first) : 9);
            },
            testing::ExitedWithCode(static_cast<int>(c.mode)), "")
            << (c.value ? c.value : "(unset)");
    }
}
