// Widget surfaces, outlines, button faces and check boxes: soft shapes when rounding is
// active and the display takes them, plain Xlib otherwise.
#pragma once

#include <X11/Xlib.h>

#include "toolkit/render/rgb.h"

struct Style;

// The latest fill_rounded_rect and whether it was soft; its matching outline consumes it.
struct SoftFill {
    bool set = false;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
extern SoftFill last_soft_fill;

// Whether the latest fill_check_box painted a soft box; the check button clears it.
extern bool check_box_soft;

void fill_rounded_rect(Display* dpy, Drawable d, GC gc, const Style& style, int x1, int y1, int x2,
                       int y2);
void stroke_rounded_rect(Display* dpy, Drawable d, GC gc, const Style& style, int x1, int y1,
                         int x2, int y2);
void draw_button_face(Display* dpy, Drawable d, GC gc, const Style& style, int x1, int y1, int x2,
                      int y2);
// The caller has set the GC foreground to the pixel of box.
void fill_check_box(Display* dpy, Drawable d, GC gc, const Style& style, const Rgb& box,
                    bool shaded, double shadow_strength, int x1, int y1, int x2, int y2,
                    bool accent);

// Anti-aliased rounded box with gradient, border and drop shadow, blended over the
// drawable. False: nothing was drawn and the caller must use the plain rendering.
bool draw_soft_shape(Display* dpy, Drawable d, GC gc, int x1, int y1, int x2, int y2, int radius,
                     const Rgb& top, const Rgb& bottom, const Rgb& border, double shadow_strength,
                     const Rgb* backdrop);
