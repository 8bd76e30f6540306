// Widget surfaces, outlines, faces and check boxes: soft while rounding, plain Xlib otherwise.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/render/x_fixture.h"
#include "toolkit/render/rounded_style.h"
#include "toolkit/render/shapes.h"
#include "toolkit/render/style.h"

namespace {

// Draws surfaces, outlines, button faces and check boxes into X windows and reads pixels back to
// tell plain Xlib drawing from soft drawing. Setting BRAMBLE_ROUNDED to "off" selects the plain
// path, and each test that does so unsets it again before it expects soft output. A fill leaves a
// record in last_soft_fill, which the stroke after it uses to decide whether an outline is still
// needed, so the order of fill and stroke matters. Colours are compared as packed words.
const Rgb window_bg{100, 100, 100};
const Rgb surface{200, 30, 30}, outline{30, 200, 30};

// The colours go in twice, as packed words and as channels, and must agree: plain pixels are
// compared with the word, while the soft gradient follows the channels, as the check box test
// shows by changing bg_rgb alone.
Style surface_style(int corner, int border_width) {
    Style s;
    s.valid = true;
    s.bg = word_of(surface);
    s.bg_rgb = surface;
    s.border = word_of(outline);
    s.border_rgb = outline;
    s.corner_radius = corner;
    s.border_width = border_width;
    return s;
}

}  // namespace

using Shapes = XTest;

TEST_F(Shapes, RoundingOffGivesThePlainFill) {
    struct Case {
        const char* what;
        int x2, y2;  // box (10, 10)-(x2, y2), corner radius 6
        bool corner_cut;
    } cases[] = {
        {"rounded corners", 50, 40, true},
        {"10 high: 2 x 6 does not fit, one rectangle", 50, 20, false},
    };
    const Style s = surface_style(6, 1);
    for (const Case& c : cases) {
        Window win = make_window(0, 0, 80, 60, window_bg);
        setenv("BRAMBLE_ROUNDED", "off", 1);
        fill_rounded_rect(dpy, win, gc, s, 10, 10, c.x2, c.y2);
        EXPECT_FALSE(last_soft_fill.set) << c.what;
        // The rectangle is recorded for a plain fill too; the set flag is what tells the two kinds
        // apart.
        EXPECT_EQ(last_soft_fill.x2, c.x2);
        const uint32_t corner = c.corner_cut ? word_of(window_bg) : word_of(surface);
        EXPECT_EQ(pixel_at(win, 10, 10), corner) << c.what;
        // Radius 6 takes columns 10 to 15 of the top row, so column 16 is filled whether or not
        // the corner is cut.
        EXPECT_EQ(pixel_at(win, 16, 10), word_of(surface)) << c.what;
        EXPECT_EQ(pixel_at(win, 30, 15), word_of(surface)) << c.what;
        // The last filled column, one row above the lower corner: with y2 = 40 the corner takes
        // rows 34 to 39 and this is row 33.
        EXPECT_EQ(pixel_at(win, c.x2 - 1, c.y2 - 7), word_of(surface)) << c.what;
        // the width is x2 - x1, so column x2 stays clear
        EXPECT_EQ(pixel_at(win, c.x2, 15), word_of(window_bg)) << c.what;

        // read again on the next call: back on, the same fill is soft
        unsetenv("BRAMBLE_ROUNDED");
        fill_rounded_rect(dpy, win, gc, s, 10, 10, c.x2, c.y2);
        EXPECT_TRUE(last_soft_fill.set) << c.what;
        EXPECT_NE(pixel_at(win, 30, 15), word_of(surface)) << c.what;  // the gradient's colour
    }
}

TEST_F(Shapes, OutlineAfterASoftFillOnlyWhenWiderThanItsBorder) {
    struct Case {
        int border_width;
        bool drawn;
    } cases[] = {{0, false}, {1, false}, {2, true}};
    for (const Case& c : cases) {
        const Style s = surface_style(6, c.border_width);
        Window win = make_window(0, 0, 80, 60, window_bg);
        fill_rounded_rect(dpy, win, gc, s, 10, 10, 60, 40);
        ASSERT_TRUE(last_soft_fill.set);
        // A snapshot of the whole window, so that a stroke touching even one pixel anywhere shows
        // up as a difference.
        const auto filled = read_area(win, 0, 0, 80, 60);
        stroke_rounded_rect(dpy, win, gc, s, 10, 10, 60, 40);
        // The stroke uses up the record whether or not it draws, so a later stroke cannot be
        // skipped because of an old fill.
        EXPECT_FALSE(last_soft_fill.set);
        EXPECT_EQ(read_area(win, 0, 0, 80, 60) != filled, c.drawn) << c.border_width;
        if (c.drawn) {
            EXPECT_EQ(pixel_at(win, 30, 10), word_of(outline));
        }
    }
    // another rectangle than the fill's: the outline is drawn
    const Style s = surface_style(0, 1);
    Window win = make_window(0, 0, 80, 60, window_bg);
    fill_rounded_rect(dpy, win, gc, s, 10, 10, 60, 40);
    // A border of 1 is skipped on the fill's own rectangle, so it is the changed rectangle that
    // brings this outline out.
    stroke_rounded_rect(dpy, win, gc, s, 12, 12, 58, 38);
    EXPECT_EQ(pixel_at(win, 12, 12), word_of(outline));
    EXPECT_EQ(pixel_at(win, 58, 38), word_of(outline));  // XDrawRectangle includes x1 + w
}

TEST_F(Shapes, ButtonFaceWithoutRoundingIsFillAndOutline) {
    const Style s = surface_style(6, 1);
    Window win = make_window(0, 0, 120, 60, window_bg);
    setenv("BRAMBLE_ROUNDED", "off", 1);
    draw_button_face(dpy, win, gc, s, 10, 10, 110, 40);
    EXPECT_EQ(pixel_at(win, 60, 25), word_of(surface));
    EXPECT_EQ(pixel_at(win, 60, 10), word_of(outline));
    // The fill stops at column 109; column 110 is reached by the outline alone.
    EXPECT_EQ(pixel_at(win, 110, 25), word_of(outline));
    EXPECT_EQ(pixel_at(win, 10, 10), word_of(window_bg));

    // with rounding: one soft shape with a shadow (strength 1.0), no outline
    unsetenv("BRAMBLE_ROUNDED");
    Window soft = make_window(0, 0, 120, 60, window_bg);
    draw_button_face(dpy, soft, gc, s, 10, 10, 110, 40);
    EXPECT_NE(pixel_at(soft, 60, 10), word_of(outline));
    EXPECT_LT(pixel_at(soft, 60, 46), word_of(window_bg));  // the shadow below darkens
}

TEST_F(Shapes, CheckBoxIsSoftOnlyWhenShadedAndRounding) {
    Style s = surface_style(0, 1);
    // Only the channels change; s.bg still holds the red word, so a soft box coloured from the
    // word would fail below.
    s.bg_rgb = {20, 40, 60};
    const Rgb white{255, 255, 255};
    struct Case {
        const char* what;
        bool shaded;
        const char* rounded;
        bool soft;
    } cases[] = {
        {"shaded", true, nullptr, true},
        {"not shaded", false, nullptr, false},
        {"rounding off", true, "off", false},
    };
    for (const Case& c : cases) {
        Window win = make_window(0, 0, 40, 40, window_bg);
        if (c.rounded) setenv("BRAMBLE_ROUNDED", c.rounded, 1);
        // The GC holds the same white as the argument, so the plain cases expect white whichever
        // of the two the fill takes.
        XSetForeground(dpy, gc, word_of(white));
        fill_check_box(dpy, win, gc, s, white, c.shaded, 0.0, 10, 10, 25, 25, true);
        unsetenv("BRAMBLE_ROUNDED");
        EXPECT_EQ(check_box_soft, c.soft) << c.what;
        // Row 17 is row 7 of a box 15 high, so t = 7/14 = 0.5 and red is 36 - 17 x 0.5 = 27.5,
        // rounded to 28 (0x1C).
        const uint32_t centre = pixel_at(win, 17, 17);
        if (c.soft) {
            // the accent turns a white box into the style's colour: halfway down its gradient
            // (36, 55, 74) to (19, 38, 57); no shadow beyond the box
            EXPECT_EQ(centre, 0x1C2F42u) << c.what;
            EXPECT_EQ(pixel_at(win, 17, 28), word_of(window_bg)) << c.what;
        } else {
            EXPECT_EQ(centre, word_of(white)) << c.what;
            EXPECT_EQ(pixel_at(win, 10, 10), word_of(white)) << c.what;
        }
    }
}
