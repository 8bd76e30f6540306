// Drawing tests on the private Xvfb: one display connection per test binary (the colour and
// font caches key on its pointer, so it is never closed and reopened), windows with a known
// background, and read-back of what was drawn.
#pragma once

// gtest before Xlib: Xlib's None macro breaks gtest's headers.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

#include "toolkit/render/rgb.h"
#include "toolkit/render/x_errors.h"

// 0x00RRGGBB of a 24-bit TrueColor pixel.
inline uint32_t word_of(const Rgb& c) {
    return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 |
           static_cast<uint32_t>(c.b);
}

// The dark theme's rounding set-up, rounding switched on, BRAMBLE_ROUNDED unset.
void use_dark_rounding();

class XTest : public ::testing::Test {
  protected:
    Display* dpy = nullptr;
    GC gc = nullptr;

    void SetUp() override;
    void TearDown() override;

    // A window at (x, y) on the root filled with bg; mapped (and waited for) when asked.
    Window make_window(int x, int y, int w, int h, const Rgb& bg, bool map = true);
    void fill(Drawable d, const Rgb& c, int x, int y, int w, int h);
    // 0x00RRGGBB words of an area that must be viewable.
    std::vector<uint32_t> read_area(Drawable d, int x, int y, int w, int h);
    uint32_t pixel_at(Drawable d, int x, int y) { return read_area(d, x, y, 1, 1)[0]; }
    // After a round trip, the first X error since SetUp or the last restart_errors (of requests
    // with this major opcode when it is not -1); error_code 0 when there is none.
    XErrorRecord first_error(int request_code = -1);
    void restart_errors() { errors_from = mark_x_requests(dpy); }

  private:
    std::vector<Window> windows;
    XRequestMark errors_from;
};
