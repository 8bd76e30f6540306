// A mapped window on the private X server and the two registries the widget tests paint
// through: the GUI's "default" style with the 13-pixel fixed font, and an empty registry
// (no font: 8 pixels a byte, no text drawn).
#pragma once

#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <ostream>
#include <string>
#include <vector>

#include "toolkit/render/rgb.h"
#include "toolkit/render/style.h"

struct TestWindow {
    Display* display = nullptr;
    int screen = 0;
    Window window = 0;
    GC gc = nullptr;
    StyleRegistry styles;   // "default", as the GUI registers it without a theme
    StyleRegistry no_font;  // nothing registered
};

// Opens the window once per test binary; null (with error) when no X server can be had.
TestWindow* test_window(std::string& error);

// A box of painted pixels, edges inclusive; all -1 when there are none.
struct Ink {
    int left = -1, top = -1, right = -1, bottom = -1;
    bool operator==(const Ink& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};
std::ostream& operator<<(std::ostream& os, const Ink& ink);

class WidgetTest : public ::testing::Test {
  protected:
    // Rounding off, no theme, widgets attached to the font registry, window cleared.
    void SetUp() override;
    void TearDown() override;

    // New widgets measure without a font (8 pixels a byte).
    void use_no_font();
    // Turns rounding on as a theme would; TearDown turns it off again.
    void use_rounding();
    void use_plain();

    unsigned long pixel(const Rgb& c) const;
    unsigned long pixel_at(int x, int y) const;
    // Pixels equal to c inside the rectangle.
    int count_pixels(int x, int y, int width, int height, const Rgb& c) const;
    // The pixels of the rectangle, row by row.
    std::vector<unsigned long> grab(int x, int y, int width, int height) const;
    // The smallest box holding every pixel equal to c inside the rectangle.
    Ink ink_box(int x, int y, int width, int height, const Rgb& c) const;
    // Where the fixed font's glyph metrics put the ink of s drawn at (x, baseline).
    Ink text_ink(int x, int baseline, const std::string& s) const;
    // Width of one glyph of the fixed font (it is a cell font).
    int char_width() const;
    XFontStruct* font() const;

    TestWindow* win = nullptr;
};
