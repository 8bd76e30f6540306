/*
 * Makes the program's top-level X window in two steps that the caller follows with the mapping.
 * create_main_window settles position and size, creates the window unmapped and has
 * describe_window attach the properties a window manager reads; announce_main_window then sets
 * title, event mask and close protocol. Both belong before XMapWindow, because a window manager
 * reads the hints when the window is mapped. No state is kept here: the window and the atom go
 * back to the caller.
 */
#include "app/gui_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <limits.h>
#include <unistd.h>

#include "app/options.h"
#include "app/theme.h"

unsigned long window_background(Display* dpy, int screen) {
    if (app_theme) {
        const ThemeColor& c = app_theme->colors[0];
        XColor color{};
        // Multiplying by 257 stretches an 8-bit channel over X's 16 bits: 255 becomes 65535 and 0
        // stays 0, where a shift by 8 would stop at 65280.
        color.red = static_cast<unsigned short>(c.r * 257);
        color.green = static_cast<unsigned short>(c.g * 257);
        color.blue = static_cast<unsigned short>(c.b * 257);
        color.flags = DoRed | DoGreen | DoBlue;
        if (XAllocColor(dpy, DefaultColormap(dpy, screen), &color)) return color.pixel;
    }
    return WhitePixel(dpy, screen);
}

// What a window manager and a desktop need to place, size, group and identify the window:
// its class (which desktop entries match through StartupWMClass), the position and size the
// program chose, the smallest size --geometry allows, the host and the process behind it.
static void describe_window(Display* dpy, Window window, int x, int y, unsigned width,
                            unsigned height) {
    char instance[] = "pagelore", app_class[] = "Pagelore";
    XClassHint class_hint{instance, app_class};
    XSetClassHint(dpy, window, &class_hint);

    XSizeHints size{};
    // The P flags mark position and size as the program's choice rather than the user's, so a
    // window manager may still place the window elsewhere.
    size.flags = PPosition | PSize | PMinSize;
    size.x = x;
    size.y = y;
    size.width = static_cast<int>(width);
    size.height = static_cast<int>(height);
    size.min_width = 200;
    size.min_height = 150;
    XSetWMNormalHints(dpy, window, &size);

    char host[HOST_NAME_MAX + 1] = {};
    // A truncated name may come back without a terminator; the zeroed array and the length one
    // short of it keep the last byte zero.
    if (gethostname(host, sizeof host - 1) == 0 && host[0]) {
        char* names[] = {host};
        XTextProperty machine{};
        if (XStringListToTextProperty(names, 1, &machine)) {
            XSetWMClientMachine(dpy, window, &machine);
            // Xlib allocated value for the caller to free; the window's property is a separate
            // copy held by the server.
            XFree(machine.value);
        }
    }

    // Xlib reads format 32 data as an array of long even where long has 64 bits, so a pid_t passed
    // directly would be read past its end.
    unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(dpy, window, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
}

Window create_main_window(Display* dpy, int screen, const CommonOptions& options) {
    int x = 20, y = 20;
    unsigned width = options.width ? options.width : 760;
    unsigned height = options.height ? options.height : 560;
    if (options.fullscreen) {
        x = y = 0;
        // The size leaves out the one-pixel border on each side: on a screen 1920 wide, 1918 plus
        // the two borders fills it exactly.
        width = static_cast<unsigned>(DisplayWidth(dpy, screen) - 2);
        height = static_cast<unsigned>(DisplayHeight(dpy, screen) - 2);
    }
    Window window = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), x, y, width, height, 1,
                                        BlackPixel(dpy, screen), window_background(dpy, screen));
    describe_window(dpy, window, x, y, width, height);
    return window;
}

Atom announce_main_window(Display* dpy, Window window) {
    XStoreName(dpy, window, "pagelore - larchpane");
    XSelectInput(dpy, window, gui_event_mask);
    // With this protocol set, a close request arrives as a ClientMessage carrying this atom;
    // without it a window manager would typically cut the connection.
    Atom delete_window = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(dpy, window, &delete_window, 1);
    return delete_window;
}
