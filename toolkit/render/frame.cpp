/*
 * Paints whole frames straight onto the window and keeps a server-side copy of the latest, so an
 * exposure can be answered without running the painters. The shared back_buffer and expose_seen
 * link the two entry points: handle_expose sets the flag and tries the copy, and its false sends
 * the caller to render_frame, which repaints and takes a new copy. The first exposure finds no
 * copy yet, so it takes that route.
 */
#include "toolkit/render/frame.h"

#include <algorithm>

#include "toolkit/render/render_mode.h"

BackBuffer back_buffer;
bool expose_seen = false;

static GC screen_gc(Display* dpy) { return DefaultGC(dpy, DefaultScreen(dpy)); }

static void snapshot_window(Display* dpy, Window window) {
    if (render_mode() == RenderMode::Immediate || !expose_seen) return;
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(dpy, window, &attrs) || attrs.map_state != IsViewable) return;

    // A copy of another window must not be served for this one, though its pixmap can be reused
    // when the size matches.
    if (back_buffer.window != window) {
        back_buffer.valid = false;
        back_buffer.window = window;
    }
    if (!back_buffer.pixmap || back_buffer.width != attrs.width ||
        back_buffer.height != attrs.height) {
        // Freed before the id is overwritten, since the server would otherwise keep the old pixmap
        // until the display closes.
        if (back_buffer.pixmap) XFreePixmap(dpy, back_buffer.pixmap);
        back_buffer.width = attrs.width;
        back_buffer.height = attrs.height;
        back_buffer.pixmap =
            XCreatePixmap(dpy, window, static_cast<unsigned>(attrs.width),
                          static_cast<unsigned>(attrs.height), static_cast<unsigned>(attrs.depth));
        back_buffer.valid = false;
    }
    XCopyArea(dpy, window, back_buffer.pixmap, screen_gc(dpy), 0, 0,
              static_cast<unsigned>(attrs.width), static_cast<unsigned>(attrs.height), 0, 0);
    back_buffer.valid = true;
}

void paint_steps(const std::vector<FrameStep>& steps,
                 const std::function<void(int, int, int, int)>& clear_strip) {
    for (const FrameStep& step : steps) {
        if (step.paint)
            step.paint();
        else
            clear_strip(step.x, step.y, step.width, step.height);
    }
}

void render_frame(Display* dpy, Window window, const std::vector<FrameStep>& steps) {
    XClearWindow(dpy, window);
    paint_steps(steps, [&](int x, int y, int width, int height) {
        XClearArea(dpy, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                   False);
    });
    XFlush(dpy);
    // Must come after the painters: the copy reads the window's own contents, and requests on one
    // connection run in order.
    snapshot_window(dpy, window);
}

bool handle_expose(Display* dpy, Window window, int x, int y, int width, int height) {
    expose_seen = true;
    RenderMode mode = render_mode();
    if (mode == RenderMode::Immediate || !back_buffer.valid || !back_buffer.pixmap ||
        back_buffer.window != window)
        return false;

    XWindowAttributes attrs;
    if (!XGetWindowAttributes(dpy, window, &attrs)) return false;
    // A resize since the snapshot makes it useless; the repaint that false asks for allocates a
    // pixmap of the new size.
    if (attrs.width != back_buffer.width || attrs.height != back_buffer.height) {
        back_buffer.valid = false;
        return false;
    }

    GC gc = screen_gc(dpy);
    if (mode == RenderMode::Dirty && width > 0 && height > 0) {
        // Clip to the snapshot; an exposure wholly outside copies nothing but is still served.
        int x0 = std::max(x, 0), y0 = std::max(y, 0);
        // With x = -5 and width = 20, x0 is 0 and x1 is 15, so 15 columns are copied.
        int x1 = std::min(x + width, back_buffer.width),
            y1 = std::min(y + height, back_buffer.height);
        if (x0 < x1 && y0 < y1)
            XCopyArea(dpy, back_buffer.pixmap, window, gc, x0, y0, static_cast<unsigned>(x1 - x0),
                      static_cast<unsigned>(y1 - y0), x0, y0);
    } else {
        // Retained mode, or a Dirty exposure with an empty rectangle, restores the whole window.
        XCopyArea(dpy, back_buffer.pixmap, window, gc, 0, 0,
                  static_cast<unsigned>(back_buffer.width),
                  static_cast<unsigned>(back_buffer.height), 0, 0);
    }
    XFlush(dpy);
    return true;
}
