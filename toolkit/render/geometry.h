// The geometry widgets share: corner radius, inner padding and the rounded hit test.
#pragma once

#include <X11/Xlib.h>

// Radius of a soft shape of w x h with a font fh pixels high.
int corner_radius(int w, int h, int font_height);

// Radius of a button face: the small factor whatever the size, at most half the shorter side.
int button_face_radius(int w, int h, int font_height);

// The rounded style's padding for text in a font font_height pixels high: the base length
// (the base size, or the font height when larger, at most 40) times the padding scale,
// rounded half away from zero. With 0 it is the base size alone: 14 with the defaults.
int rounded_padding(int font_height);

// Inner padding of text in widgets: 2 without rounding, else rounded_padding, at least 2.
int content_padding(const XFontStruct* font);

// Is (px, py) inside the box, edges included, with the corners cut on circles of radius
// while rounding is active.
bool hit_rounded_rect(int px, int py, int x1, int y1, int x2, int y2, int radius);
