/*
 * Supplies the widget tests with one X window for the whole run and with ways to read back what
 * was painted. The first SetUp opens the window through test_window; later ones reuse it, then
 * reset the global theme, rounding and widget context and clear the window. A test picks a
 * registry or rounding, creates and paints widgets, and compares pixels: the counting and ink
 * helpers both scan what grab returns, while text_ink predicts the same box from font metrics.
 */
#include "tests/widgets/widget_fixture.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <memory>
#include <ostream>

#include "app/theme.h"
#include "tests/support/xvfb.h"
#include "toolkit/render/colors.h"
#include "toolkit/render/rounded_style.h"
#include "toolkit/render/text.h"
#include "toolkit/widgets/widget.h"

// Lives until exit like the GUI's own context: the fonts its style holds are never freed.
static TestWindow* opened = nullptr;

TestWindow* test_window(std::string& error) {
    // Stays null until everything below has succeeded, so after a failure the next test tries
    // again.
    if (opened) return opened;
    if (!shared_xvfb(error)) return nullptr;
    auto w = std::make_unique<TestWindow>();
    // A null name makes Xlib take the display from the DISPLAY environment variable, hence the
    // server is brought up first.
    w->display = XOpenDisplay(nullptr);
    if (!w->display) {
        error = "cannot open the test display";
        return nullptr;
    }
    w->screen = DefaultScreen(w->display);
    w->window =
        XCreateSimpleWindow(w->display, RootWindow(w->display, w->screen), 0, 0, 760, 560, 0,
                            BlackPixel(w->display, w->screen), WhitePixel(w->display, w->screen));
    XMapWindow(w->display, w->window);
    // Waits until the server has handled the requests so far. Reading pixels back with XGetImage
    // needs a window that is mapped.
    XSync(w->display, False);
    w->gc = DefaultGC(w->display, w->screen);
    // Both registries share the connection, window and GC, so a line width set by one paint
    // carries over to the next. They differ only in that no style is added to no_font.
    for (StyleRegistry* r : {&w->styles, &w->no_font}) {
        r->display = w->display;
        r->window = w->window;
        r->screen = w->screen;
        r->gc = w->gc;
    }
    w->styles.add_style("default", Rgb{225, 225, 225}, Rgb{120, 120, 120}, Rgb{60, 60, 60},
                        Rgb{20, 20, 20}, 6, 1, "-misc-fixed-medium-r-normal--13-*");
    // A failed font load shows up as an empty list. Stopping here also lets font() take the first
    // style without checking.
    if (w->styles.styles.empty()) {
        error = "the fixed font did not load";
        return nullptr;
    }
    opened = w.release();
    return opened;
}

void WidgetTest::SetUp() {
    std::string error;
    win = test_window(error);
    // A fatal failure in SetUp makes the test framework skip the test body, so tests can use win
    // without a null check.
    ASSERT_NE(win, nullptr) << error;
    unsetenv("BRAMBLE_ROUNDED");
    use_plain();
    app_theme = nullptr;
    widget_context = WidgetContext{win->display, win->screen, win->window, win->gc, &win->styles};
    XClearWindow(win->display, win->window);
    XSync(win->display, False);
}

void WidgetTest::TearDown() {
    // Runs after a failed test too, so rounding or a theme cannot reach the next one.
    use_plain();
    app_theme = nullptr;
}

void WidgetTest::use_no_font() { widget_context.styles = &win->no_font; }

// Uses a theme's rounding but leaves app_theme null, so colours stay those used without a theme.
void WidgetTest::use_rounding() { init_rounded_style(&theme_table[0]); }

void WidgetTest::use_plain() { rounded_style = RoundedStyle{}; }

unsigned long WidgetTest::pixel(const Rgb& c) const {
    return alloc_color(win->display, win->screen, c.r, c.g, c.b);
}

unsigned long WidgetTest::pixel_at(int x, int y) const {
    XImage* image = XGetImage(win->display, win->window, x, y, 1, 1, AllPlanes, ZPixmap);
    // All bits set stands for a failed read, so a comparison with a real colour fails.
    if (!image) return ~0ul;
    unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return p;
}

// The result is in row order, which ink_box relies on, and empty if the image cannot be read. The
// rectangle must lie inside the window, or the X server answers with an error.
std::vector<unsigned long> WidgetTest::grab(int x, int y, int width, int height) const {
    std::vector<unsigned long> out;
    XImage* image = XGetImage(win->display, win->window, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return out;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) out.push_back(XGetPixel(image, i, j));
    XDestroyImage(image);
    return out;
}

int WidgetTest::count_pixels(int x, int y, int width, int height, const Rgb& c) const {
    unsigned long want = pixel(c);
    int n = 0;
    for (unsigned long p : grab(x, y, width, height))
        if (p == want) ++n;
    return n;
}

Ink WidgetTest::ink_box(int x, int y, int width, int height, const Rgb& c) const {
    const unsigned long want = pixel(c);
    const std::vector<unsigned long> pixels = grab(x, y, width, height);
    Ink ink;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (pixels[i] != want) continue;
        // Turns the index back into a position: with width 718, index 720 is column 2 of the
        // second row.
        int px = x + static_cast<int>(i % static_cast<size_t>(width));
        int py = y + static_cast<int>(i / static_cast<size_t>(width));
        // The first match fixes the top for good, since the scan goes downwards; for the same
        // reason the latest match is the lowest.
        if (ink.left < 0) {
            ink = Ink{px, py, px, py};
            continue;
        }
        ink.left = std::min(ink.left, px);
        ink.right = std::max(ink.right, px);
        ink.bottom = py;
    }
    return ink;
}

// Right bearing and descent point one past the ink, hence the - 1 for inclusive edges. At x 26,
// bearings of 1 and 29 give columns 27 to 54.
Ink WidgetTest::text_ink(int x, int baseline, const std::string& s) const {
    int direction = 0, ascent = 0, descent = 0;
    XCharStruct overall{};
    XTextExtents(font(), s.c_str(), static_cast<int>(s.size()), &direction, &ascent, &descent,
                 &overall);
    return Ink{x + overall.lbearing, baseline - overall.ascent, x + overall.rbearing - 1,
               baseline + overall.descent - 1};
}

std::ostream& operator<<(std::ostream& os, const Ink& ink) {
    return os << "(" << ink.left << "," << ink.top << ")-(" << ink.right << "," << ink.bottom
              << ")";
}

// Reads the "default" style whatever registry widgets use, so it still works after use_no_font.
XFontStruct* WidgetTest::font() const { return win->styles.styles.front().font; }

int WidgetTest::char_width() const { return text_width(font(), "x"); }
