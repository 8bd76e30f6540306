#include "app/x_connection.h"

#include <cstdio>

#include "log/sampler.h"
#include "toolkit/render/x_errors.h"

// Xlib ends the process itself if this returns, so it never does. The sampler thread may be
// running: ending through exit() would run static destructors under it, so this ends the
// way the sampler does.
static int on_lost_connection(Display*) {
    std::fputs("pagelore: lost connection to the X server\n", stderr);
    end_sampled_process(1);
}

Display* open_gui_display() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return nullptr;
    install_x_error_handler();
    XSetIOErrorHandler(on_lost_connection);
    return dpy;
}
