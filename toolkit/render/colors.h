// Cached colour allocation.
#pragma once

#include <X11/Xlib.h>

// The pixel for r, g, b (low bytes) on the screen's default colormap; BlackPixel when the
// server refuses (not cached).
unsigned long alloc_color(Display* dpy, int screen, int r, int g, int b);
