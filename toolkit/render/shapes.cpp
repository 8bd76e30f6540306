// Widget surfaces, outlines, button faces and check boxes: a soft shape first, the plain
// Xlib rendering when rounding is off or the soft shape cannot be drawn.
#include "toolkit/render/shapes.h"

#include <algorithm>

#include "toolkit/render/geometry.h"
#include "toolkit/render/rounded_style.h"
#include "toolkit/render/style.h"
#include "toolkit/render/text.h"

// Links a fill to the outline call that follows it: fill_rounded_rect writes it,
// stroke_rounded_rect reads it and clears set.
SoftFill last_soft_fill;
bool check_box_soft = false;

// Arc angles in 1/64 degree for the four corners.
static constexpr int quarter = 90 * 64;
// X measures arcs counterclockwise from three o'clock, so the top left corner starts at 90
// degrees, or 5760 units, and each corner sweeps one quarter from its start.
static constexpr int top_left_angle = quarter;
static constexpr int top_right_angle = 0;
static constexpr int bottom_right_angle = 270 * 64;
static constexpr int bottom_left_angle = 180 * 64;

static void fill_plain(Display* dpy, Drawable d, GC gc, const Style& style, int x1, int y1, int x2,
                       int y2) {
    const int w = x2 - x1, h = y2 - y1, g = style.corner_radius;
    XSetForeground(dpy, gc, style.bg);
    // Rounds only when a straight stretch remains between the corners on both axes. With a height
    // of 10, radius 4 passes (8 < 10) but radius 5 falls back to a square box.
    if (g > 0 && 2 * g < std::min(w, h)) {
        const unsigned int a = 2 * g;
        // Two overlapping rectangles form a cross and the arcs fill its corners. For 20 x 10 with
        // radius 4 they are 12 x 10 and 20 x 2.
        XFillRectangle(dpy, d, gc, x1 + g, y1, w - 2 * g, h);
        XFillRectangle(dpy, d, gc, x1, y1 + g, w, h - 2 * g);
        XFillArc(dpy, d, gc, x1, y1, a, a, top_left_angle, quarter);
        XFillArc(dpy, d, gc, x2 - 2 * g, y1, a, a, top_right_angle, quarter);
        XFillArc(dpy, d, gc, x2 - 2 * g, y2 - 2 * g, a, a, bottom_right_angle, quarter);
        XFillArc(dpy, d, gc, x1, y2 - 2 * g, a, a, bottom_left_angle, quarter);
    } else {
        XFillRectangle(dpy, d, gc, x1, y1, w, h);
    }
}

// Records the rectangle on both paths, so that an outline after a plain fill is not mistaken for
// one after a soft fill.
void fill_rounded_rect(Display* dpy, Drawable d, GC gc, const Style& style, int x1, int y1, int x2,
                       int y2) {
    if (rounding_active() && style.valid) {
        const int radius = corner_radius(x2 - x1, y2 - y1, font_height(style.font));
        // Strength 0.5 halves the style's shadow opacity, so surfaces cast a fainter shadow than
        // button faces, which pass 1.0.
        if (draw_soft_shape(dpy, d, gc, x1, y1, x2, y2, radius, lighten(style.bg_rgb),
                            darken(style.bg_rgb), style.border_rgb, 0.5, nullptr)) {
            last_soft_fill = SoftFill{true, x1, y1, x2, y2};
            return;
        }
    }
    last_soft_fill = SoftFill{false, x1, y1, x2, y2};
    fill_plain(dpy, d, gc, style, x1, y1, x2, y2);
}

void stroke_rounded_rect(Display* dpy, Drawable d, GC gc, const Style& style, int x1, int y1,
                         int x2, int y2) {
    const SoftFill& f = last_soft_fill;
    // All four coordinates must match; an outline of another rectangle is drawn in full.
    const bool after_soft_fill = f.set && f.x1 == x1 && f.y1 == y1 && f.x2 == x2 && f.y2 == y2;
    // Cleared whether or not it matched, so one fill can suppress at most one outline.
    last_soft_fill.set = false;
    // the soft shape already carries a one-pixel border
    if (after_soft_fill && (style.border_width == 0 || style.border_width == 1)) return;

    XSetForeground(dpy, gc, style.border);
    XGCValues values{};
    values.line_width = style.border_width;
    XChangeGC(dpy, gc, GCLineWidth, &values);
    const int r = style.corner_radius;
    if (r <= 0) {
        XDrawRectangle(dpy, d, gc, x1, y1, x2 - x1, y2 - y1);
        return;
    }
    const unsigned int a = 2 * r;
    // The sides stop r short of each corner, and the arcs' 2r boxes end on the same edges, so
    // lines and curves meet.
    XDrawLine(dpy, d, gc, x1 + r, y1, x2 - r, y1);
    XDrawLine(dpy, d, gc, x2, y1 + r, x2, y2 - r);
    XDrawLine(dpy, d, gc, x1, y1 + r, x1, y2 - r);
    XDrawLine(dpy, d, gc, x1 + r, y2, x2 - r, y2);
    XDrawArc(dpy, d, gc, x1, y1, a, a, top_left_angle, quarter);
    XDrawArc(dpy, d, gc, x2 - 2 * r, y1, a, a, top_right_angle, quarter);
    XDrawArc(dpy, d, gc, x2 - 2 * r, y2 - 2 * r, a, a, bottom_right_angle, quarter);
    XDrawArc(dpy, d, gc, x1, y2 - 2 * r, a, a, bottom_left_angle, quarter);
}

void draw_button_face(Display* dpy, Drawable d, GC gc, const Style& style, int x1, int y1, int x2,
                      int y2) {
    if (rounding_active() && style.valid) {
        const int radius = button_face_radius(x2 - x1, y2 - y1, font_height(style.font));
        if (draw_soft_shape(dpy, d, gc, x1, y1, x2, y2, radius, lighten(style.bg_rgb),
                            darken(style.bg_rgb), style.border_rgb, 1.0, nullptr))
            return;
    }
    // The fill may still succeed as a soft shape with its own radius; the outline then sees the
    // record and skips a thin border.
    fill_rounded_rect(dpy, d, gc, style, x1, y1, x2, y2);
    stroke_rounded_rect(dpy, d, gc, style, x1, y1, x2, y2);
}

void fill_check_box(Display* dpy, Drawable d, GC gc, const Style& style, const Rgb& box,
                    bool shaded, double shadow_strength, int x1, int y1, int x2, int y2,
                    bool accent) {
    // Reset first, so every path that ends in the plain rectangle leaves it false.
    check_box_soft = false;
    Rgb c = box;
    if (rounding_active() && shaded) {
        // Only exact white gives way to the style's background; a box of any other colour keeps it
        // even with accent.
        if (accent && style.valid && c == Rgb{255, 255, 255}) c = style.bg_rgb;
        // Without a valid style the border is the box colour darkened by 22 percent: 200 becomes
        // 156.
        auto step = [](int v) { return round_half_away(v - v * 0.22); };
        const Rgb border = style.valid ? style.border_rgb : Rgb{step(c.r), step(c.g), step(c.b)};
        const int radius = corner_radius(x2 - x1, y2 - y1, font_height(style.font));
        if (draw_soft_shape(dpy, d, gc, x1, y1, x2, y2, radius, lighten(c), darken(c), border,
                            shadow_strength, nullptr)) {
            check_box_soft = true;
            return;
        }
    }
    // Relies on the foreground set by the caller. A failed soft attempt leaves it alone, since
    // opaque rows are filled through a separate GC.
    XFillRectangle(dpy, d, gc, x1, y1, x2 - x1, y2 - y1);
}
