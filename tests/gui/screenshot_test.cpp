// gtest first: Xlib defines None, which gtest also uses as a name.
#include <gtest/gtest.h>

#include "app/screenshot.h"
#include "tests/gui/gui_session.h"
#include "tests/gui/png_file.h"
#include "tests/gui/request_recorder.h"
#include "tests/support/xvfb.h"
#include "toolkit/render/x_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/shmproto.h>

namespace {

// A window of its own on the private server, shown and painted before the grab.
class Capture : public testing::Test {
  protected:
    // Stays null until SetUp connects, so TearDown closes nothing after a skip or a failed open.
    Display* display = nullptr;
    Window window = 0;
    TempDir dir;
    RequestRecorder recorder;  // our own connection's requests

    void SetUp() override {
        std::string error;
        if (!shared_xvfb(error)) GTEST_SKIP() << error;
        // A null name makes Xlib take the server from DISPLAY.
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        // The tests write pixels as 0xRRGGBB and compare the same numbers with the PNG's bytes,
        // which needs this depth.
        ASSERT_EQ(DefaultDepth(display, DefaultScreen(display)), 24);
        install_x_error_handler();
    }
    void TearDown() override {
        if (display) XCloseDisplay(display);
    }

    void open_window(int width, int height, bool map = true) {
        int screen = DefaultScreen(display);
        window = XCreateSimpleWindow(display, RootWindow(display, screen), 10, 10, width, height, 0,
                                     0, BlackPixel(display, screen));
        // An unmapped window gets no Expose, so waiting for one here would hang.
        if (!map) return;
        XSelectInput(display, window, ExposureMask);
        XMapWindow(display, window);
        XEvent event;
        // The server discards drawing to a window that is not yet viewable. Waiting for Expose
        // ensures that a later fill reaches the screen.
        do XNextEvent(display, &event);
        while (event.type != Expose);
    }

    void fill(unsigned long pixel, int x, int y, int width, int height) {
        GC gc = DefaultGC(display, DefaultScreen(display));
        XSetForeground(display, gc, pixel);
        XFillRectangle(display, window, gc, x, y, width, height);
    }

    // Grabs with the size left to the window, as the sampler does; counts the grabs it made.
    bool capture(const std::string& path, std::string& error, int& grabs) {
        // Started on the first grab, when there is a window to hand over. Later grabs in the same
        // test reuse it, even after that window is destroyed.
        if (!recorder.data) {
            std::string why;
            EXPECT_TRUE(recorder.start(DisplayString(display), window, why)) << why;
        }
        // A NoOperation left from an earlier grab would end the wait below before this grab's
        // requests had arrived.
        recorder.reset();
        bool ok = capture_window_png(display, window, 0, 0, path, error);
        // A request the capture never makes: once it is recorded, so is all that came before.
        XNoOp(display);
        // Xlib buffers requests that have no reply; this sends the XNoOp out and waits until the
        // server has handled it.
        XSync(display, False);
        EXPECT_TRUE(wait_until(
            [&] {
                recorder.pump();
                return recorder.count(X_NoOperation) > 0;
            },
            20));
        // plain, or over MIT-SHM where the server offers it
        grabs = recorder.count(X_GetImage) + recorder.count_extension("MIT-SHM", X_ShmGetImage);
        return ok;
    }
};

unsigned long pixel_at(const DecodedPng& image, int x, int y) {
    // Rows are packed without padding, three bytes a pixel: in a 64 wide image, (1, 2) starts at
    // byte (2 * 64 + 1) * 3 = 387.
    const unsigned char* p = image.rgb.data() + (static_cast<size_t>(y) * image.width + x) * 3;
    return static_cast<unsigned long>(p[0]) << 16 | p[1] << 8 | p[2];
}

TEST_F(Capture, FileHoldsExactlyThePaintedColours) {
    open_window(64, 48);
    const unsigned long colours[4] = {0xff0000, 0x00ff00, 0x0000ff, 0x123456};
    // q % 2 picks the column and q / 2 the row: q = 2 fills the blue quarter at (0, 24).
    for (int q = 0; q < 4; ++q) fill(colours[q], q % 2 * 32, q / 2 * 24, 32, 24);
    std::string path = dir.path + "/quadrants.png", error;
    int grabs = 0;
    ASSERT_TRUE(capture(path, error, grabs)) << error;
    EXPECT_EQ(grabs, 1);
    DecodedPng image;
    ASSERT_TRUE(decode_png(path, image, error)) << error;
    ASSERT_EQ(image.width, 64);
    ASSERT_EQ(image.height, 48);
    // The index undoes the quadrant layout: (40, 30) gives 40 / 32 + 30 / 24 * 2 = 3, which is
    // 0x123456.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(pixel_at(image, x, y), colours[x / 32 + y / 24 * 2]) << x << "," << y;
}

TEST_F(Capture, OneFaintPixelInTheFirstGrabIsEnough) {
    open_window(40, 30);
    // The last pixel of the window, one step above black in blue alone: a blackness check that
    // skips pixels or rounds would miss it.
    fill(0x000001, 39, 29, 1, 1);
    std::string path = dir.path + "/faint.png", error;
    int grabs = 0;
    ASSERT_TRUE(capture(path, error, grabs)) << error;
    EXPECT_EQ(grabs, 1) << "a second grab was made";
    DecodedPng image;
    ASSERT_TRUE(decode_png(path, image, error)) << error;
    EXPECT_EQ(pixel_at(image, 39, 29), 0x000001u);
    EXPECT_EQ(pixel_at(image, 0, 0), 0u);
}

TEST_F(Capture, FailuresWriteNoFile) {
    struct Case {
        const char* what;
        bool map;
        std::string error;
        int grabs;
    };
    // where the server offers MIT-SHM, a shared grab that fails is tried once more without it
    int major, first_event, first_error;
    const bool shm = XQueryExtension(display, "MIT-SHM", &major, &first_event, &first_error);
    const std::vector<Case> cases = {
        {"black window, three grabs", true, "screenshot is solid black after retries", 3},
        {"window never mapped", false, "XGetImage failed", shm ? 2 : 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The background is BlackPixel and nothing is painted over it, so the mapped window is
        // solid black in each grab.
        open_window(30, 20, c.map);
        std::string path = dir.path + "/none.png", error;
        int grabs = 0;
        EXPECT_FALSE(capture(path, error, grabs));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(grabs, c.grabs);
        EXPECT_FALSE(path_exists(path));
        XDestroyWindow(display, window);
    }
}

}  // namespace
