#include "app/gui_window.h"

#include "app/options.h"
#include "app/theme.h"

static_assert(gui_event_mask == 163917, "the GUI's event mask");

static unsigned long window_background(Display* dpy, int screen) {
    if (app_theme) {
        const ThemeColor& c = app_theme->colors[0];
        XColor color{};
        color.red = static_cast<unsigned short>(c.r * 257);
        color.green = static_cast<unsigned short>(c.g * 257);
        color.blue = static_cast<unsigned short>(c.b * 257);
        color.flags = DoRed | DoGreen | DoBlue;
        if (XAllocColor(dpy, DefaultColormap(dpy, screen), &color)) return color.pixel;
    }
    return WhitePixel(dpy, screen);
}

Window create_main_window(Display* dpy, int screen, const CommonOptions& options) {
    int x = 20, y = 20;
    unsigned width = options.width ? options.width : 760;
    unsigned height = options.height ? options.height : 560;
    if (options.fullscreen) {
        x = y = 0;
        width = static_cast<unsigned>(DisplayWidth(dpy, screen) - 2);
        height = static_cast<unsigned>(DisplayHeight(dpy, screen) - 2);
    }
    return XCreateSimpleWindow(dpy, RootWindow(dpy, screen), x, y, width, height, 1,
                               BlackPixel(dpy, screen), window_background(dpy, screen));
}

Atom announce_main_window(Display* dpy, Window window) {
    XStoreName(dpy, window, "pagelore - larchpane");
    XSelectInput(dpy, window, gui_event_mask);
    Atom delete_window = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(dpy, window, &delete_window, 1);
    return delete_window;
}
