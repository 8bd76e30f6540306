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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        GuiProcess gui;
        Window window = start_gui(gui, {"--render-mode", c.mode});
        ASSERT_NE(window, 0u) << gui.err();
        RequestRecorder recorder;
        std::string error;
        ASSERT_TRUE(recorder.start(display_name, window, error)) << error;
        // the frame after the first Expose, with its snapshot, has been sent
        ASSERT_TRUE(recorder.wait_quiet(0.5, 10));
        const std::vector<uint32_t> before = grab_pixels(dpy, window, 0, 0, 760, 560);
        recorder.reset();

        cover_and_uncover(dpy, window, 200, 150, 300, 200);
        ASSERT_TRUE(wait_until(
            [&] {
                recorder.pump();
                return recorder.count(X_CopyArea) + recorder.count(X_ClearArea) > 0;
            },
            10));
        ASSERT_TRUE(recorder.wait_quiet(0.3, 10));

        int painting = 0;
        for (const auto& [opcode, n] : recorder.counts)
            if (is_painting_request(opcode)) painting += n;
        if (c.repaint) {
            EXPECT_GT(recorder.count(X_ClearArea), 0);
            EXPECT_EQ(recorder.count(X_CopyArea), 0);
        } else {
            EXPECT_EQ(painting, 0);
            ASSERT_EQ(recorder.copies.size(), 1u);
            EXPECT_EQ(recorder.copies[0].width, c.copy_width);
            EXPECT_EQ(recorder.copies[0].height, c.copy_height);
        }
        EXPECT_EQ(grab_pixels(dpy, window, 0, 0, 760, 560), before);
        recorder.stop();
        EXPECT_EQ(close_gui(gui, window), 0);
    }
}

}  // namespace
