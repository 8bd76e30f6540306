// One frame is a complete repaint of the window: clear it, paint every widget in a fixed
// order, flush, then snapshot the window into the back buffer so that later Expose events
// can be served by a server-side copy instead of a repaint.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <vector>

// One step of a frame, in paint order: a painter, or a strip cleared to the background
// (where drop shadows of the row above would otherwise show under a label).
struct FrameStep {
    std::function<void()> paint;  // empty for a cleared strip
    int x = 0, y = 0, width = 0, height = 0;
};

struct BackBuffer {
    Pixmap pixmap = 0;
    int width = 0;
    int height = 0;
    bool valid = false;
    Window window = 0;
};

extern BackBuffer back_buffer;
// Set by the first Expose: before the window has been shown no snapshot is taken.
extern bool expose_seen;

// Runs the steps in order, clearing each strip with clear_strip(x, y, width, height): the one
// walk over a frame's steps, whatever it is painted into.
void paint_steps(const std::vector<FrameStep>& steps,
                 const std::function<void(int, int, int, int)>& clear_strip);

// Clears the window, paints the steps on it, flushes and (Dirty/Retained, window viewable)
// copies the window into the back buffer.
void render_frame(Display* dpy, Window window, const std::vector<FrameStep>& steps);

// Restores an exposed rectangle from the back buffer. False: the caller must render a frame.
bool handle_expose(Display* dpy, Window window, int x, int y, int width, int height);
