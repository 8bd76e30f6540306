// Core X fonts and cached text measurement.
#pragma once

#include <X11/Xlib.h>

#include <string>

struct Style;

// Cached XLoadQueryFont per (display, name); null for an empty name or a failed load
// (failures are not cached).
XFontStruct* load_font(Display* dpy, const std::string& name);

// ascent + descent, 0 for null.
int font_height(const XFontStruct* font);

// Pixel width of a byte string; 8 per byte without a font.
int text_width(const XFontStruct* font, const std::string& text);

// text cut (by bytes) to fit max_width, with "..." when the dots fit.
std::string ellipsize(const Style& style, const std::string& text, int max_width);

// The caption of a button: cut to the box less the content padding and centred.
void draw_button_label(Display* dpy, Drawable d, GC gc, const Style& style, int x1, int y1, int x2,
                       int y2, const std::string& text);
