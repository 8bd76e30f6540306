// Uncovering the real binary's window: in Dirty and Retained mode the server-side snapshot
// is copied back and no widget paints; in Immediate mode the whole frame is repainted.
// Either way the pixels come back as they were.
#include "tests/gui/gui_fixture.h"

#include <X11/Xproto.h>

#include "tests/gui/request_recorder.h"

namespace {

using GuiExpose = GuiTest;

// An override-redirect window over part of the GUI's, mapped and unmapped again.
void cover_and_uncover(Display* dpy, Window window, int x, int y, int width, int height) {
    int root_x = 0, root_y = 0;
    Window child;
    XTranslateCoordinates(dpy, window, DefaultRootWindow(dpy), x, y, &root_x, &root_y, &child);
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.background_pixel = BlackPixel(dpy, DefaultScreen(dpy));
    Window cover =
        XCreateWindow(dpy, DefaultRootWindow(dpy), root_x, root_y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWBackPixel, &attrs);
    XSelectInput(dpy, cover, ExposureMask);
    XMapRaised(dpy, cover);
    // On screen once the server asks it to draw itself.
    XEvent event;
    EXPECT_TRUE(
        wait_until([&] { return XCheckWindowEvent(dpy, cover, ExposureMask, &event); }, 20));
    XDestroyWindow(dpy, cover);
    XSync(dpy, False);
}

// The frames are the same in every mode; the first case's, taken when its window is known
// to be still, is what the others are compared with.
TEST_F(GuiExpose, UncoveredWindowComesBackFromTheSnapshotOrAFullFrame) {
    struct Case {
        std::string mode;
        bool repaint;
        int copy_width, copy_height;  // of the copy back, when there is one
    };
    const std::vector<Case> cases = {
        {"retained", false, 760, 560},
        {"dirty", false, 300, 200},
        {"immediate", true, 0, 0},
    };
    std::vector<uint32_t> frame;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        GuiProcess gui;
        Window window = start_gui(gui, {"--render-mode", c.mode});
        ASSERT_NE(window, 0u) << gui.err();
        auto shows_frame = [&] { return grab_pixels(dpy, window, 0, 0, 760, 560) == frame; };
        RequestRecorder recorder;
        std::string error;
        ASSERT_TRUE(recorder.start(display_name, window, error)) << error;
        if (c.repaint) {
            // Nothing marks the end of a repaint: wait until it shows the frame.
            ASSERT_FALSE(frame.empty());
            ASSERT_TRUE(wait_until(shows_frame, 10));
        } else {
            // Answered from the snapshot with one copy into the window: every event before it
            // has been handled and nothing more is drawn.
            send_full_expose(dpy, window);
            ASSERT_TRUE(wait_until(
                [&] {
                    recorder.pump();
                    return recorder.copies_into(window) > 0;
                },
                10));
            if (frame.empty()) frame = grab_pixels(dpy, window, 0, 0, 760, 560);
            EXPECT_TRUE(shows_frame());
        }
        recorder.reset();

        cover_and_uncover(dpy, window, 200, 150, 300, 200);
        EXPECT_TRUE(wait_until(shows_frame, 10));
        if (c.repaint) {
            recorder.pump();
            EXPECT_GT(recorder.window_clears, 0) << "no frame began";
            EXPECT_EQ(recorder.count(X_CopyArea), 0);
        } else {
            // Once a second expose is answered, all that the uncovering brought is recorded.
            send_full_expose(dpy, window);
            ASSERT_TRUE(wait_until(
                [&] {
                    recorder.pump();
                    return recorder.copies_into(window) >= 2;
                },
                10));
            int painting = 0;
            for (const auto& [opcode, n] : recorder.counts)
                if (is_painting_request(opcode)) painting += n;
            EXPECT_EQ(painting, 0);
            ASSERT_EQ(recorder.copies.size(), 2u);
            EXPECT_EQ(recorder.copies[0].width, c.copy_width);
            EXPECT_EQ(recorder.copies[0].height, c.copy_height);
        }
        recorder.stop();
        EXPECT_EQ(close_gui(gui, window), 0);
    }
}

}  // namespace
