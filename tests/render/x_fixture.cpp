/*
 * Gives each drawing test a connection to the shared server, windows of known colour and a way to
 * read pixels and errors back. The connection is opened by the first SetUp and kept for later
 * tests, while windows last until TearDown and the error mark is renewed per test. Drawing goes
 * through the screen's default GC, so its foreground and font carry over from one call to the
 * next.
 */
#include "tests/render/x_fixture.h"

#include <X11/Xutil.h>

#include <cstdlib>
#include <string>

#include "app/theme.h"
#include "tests/support/xvfb.h"
#include "toolkit/render/rounded_style.h"

static Display* test_display = nullptr;

void use_dark_rounding() {
    unsetenv("BRAMBLE_ROUNDED");
    rounded_style = RoundedStyle{};
    init_rounded_style(find_theme("github-dark"));
}

void XTest::SetUp() {
    std::string error;
    // A failed assertion leaves dpy null and skips the test body, but TearDown still runs, hence
    // its check of dpy.
    ASSERT_NE(shared_xvfb(error), nullptr) << error;
    if (!test_display) {
        test_display = XOpenDisplay(nullptr);
        install_x_error_handler();
    }
    ASSERT_NE(test_display, nullptr);
    dpy = test_display;
    gc = DefaultGC(dpy, DefaultScreen(dpy));
    use_dark_rounding();
    restart_errors();
}

XErrorRecord XTest::first_error(int request_code) {
    // Waits until the server has handled all requests sent so far, so their errors have arrived
    // before the search.
    XSync(dpy, False);
    XErrorRecord error;
    if (!x_error_since(errors_from, error, request_code)) error = XErrorRecord{};
    return error;
}

void XTest::TearDown() {
    for (Window w : windows) XDestroyWindow(dpy, w);
    if (dpy) XSync(dpy, False);
    unsetenv("BRAMBLE_ROUNDED");
}

Window XTest::make_window(int x, int y, int w, int h, const Rgb& bg, bool map) {
    const int screen = DefaultScreen(dpy);
    Window win = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), x, y, w, h, 0, 0, word_of(bg));
    windows.push_back(win);
    if (map) {
        // Selected before mapping, or the MapNotify awaited below might never be reported. Drawing
        // before the window is viewable could be lost, so the fill comes after the wait.
        XSelectInput(dpy, win, StructureNotifyMask);
        XMapWindow(dpy, win);
        XEvent ev;
        do XWindowEvent(dpy, win, StructureNotifyMask, &ev);
        while (ev.type != MapNotify);
    }
    fill(win, bg, 0, 0, w, h);
    XSync(dpy, False);
    return win;
}

void XTest::fill(Drawable d, const Rgb& c, int x, int y, int w, int h) {
    XSetForeground(dpy, gc, word_of(c));
    XFillRectangle(dpy, d, gc, x, y, w, h);
}

std::vector<uint32_t> XTest::read_area(Drawable d, int x, int y, int w, int h) {
    XSync(dpy, False);
    // The filler has its top byte set, which the mask below clears in real pixels, so a failed
    // read matches no expected colour.
    std::vector<uint32_t> out(static_cast<size_t>(w) * h, 0xDEADBEEF);
    XImage* img = XGetImage(dpy, d, x, y, w, h, AllPlanes, ZPixmap);
    if (!img) {
        ADD_FAILURE() << "XGetImage failed";
        return out;
    }
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++)
            out[static_cast<size_t>(j) * w + i] =
                static_cast<uint32_t>(XGetPixel(img, i, j)) & 0xFFFFFF;
    XDestroyImage(img);
    return out;
}
