// Reading a drawable's area back, and putting it again, over MIT-SHM where the X server offers
// it on a local connection: the server copies straight into a segment both sides map, instead
// of sending the pixels through the socket. Where it cannot (no extension, refused, a remote
// display, an X error on the shared path) the same calls use XGetImage and XPutImage. A refused
// segment is told by its error: install_x_error_handler first.
#pragma once

#include <X11/Xlib.h>

struct AreaImage {
    XImage* image = nullptr;  // null: the area could not be read (e.g. not viewable)
    bool shared = false;      // the pixels lie in the display's shared segment
};

// The w x h area at (x, y) of d, as XGetImage(..., AllPlanes, ZPixmap) gives it. A shared
// image stays valid until the next read_area on the same display or release_area; it may be
// changed in place and put back with put_area.
AreaImage read_area(Display* dpy, Drawable d, int x, int y, int w, int h);

// Puts all of area's image at (x, y) of d.
void put_area(Display* dpy, Drawable d, GC gc, const AreaImage& area, int x, int y);

// Frees the image (a shared one's segment stays with the display for the next read).
void release_area(AreaImage& area);

// Switches the shared path off (false) or back on for every display; on by default. Segments
// already made are dropped.
void allow_shared_areas(bool allow);

// The w x h area at (0, 0) of d as XGetImage(..., AllPlanes, ZPixmap) gives it (free it with
// XDestroyImage), read over a segment of its own that is gone when the call returns: for a
// thread that holds the display lock while another one draws. Null when the shared path
// cannot be used (no extension, a remote display, a segment refused, an error on the way):
// then XGetImage is the way.
XImage* read_whole_shared(Display* dpy, Drawable d, int w, int h);
