#include "app/x_connection.h"

#include <cstdio>
#include <cstdlib>

#include "toolkit/render/x_errors.h"

// Xlib ends the process itself if this returns, so it never does.
static int on_lost_connection(Display*) {
    std::fputs("pagelore: lost connection to the X server\n", stderr);
    std::exit(1);
}

Display* open_gui_display() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return nullptr;
    install_x_error_handler();
    XSetIOErrorHandler(on_lost_connection);
    return dpy;
}
