// Starts the sampler the way the GUI does, over a real window painted with the band pattern,
// so tests can watch it end the process.
//
//   sampler_driver [--log PATH] [--interval S] [--screenshot PATH] [--verbosity N]
//                  [--close-at S --live S]
//
// Without --close-at the main thread sits in XNextEvent like the GUI's event loop. With it,
// the display is closed through close_display_guarded at S seconds and the process returns
// from main at --live seconds (a normal exit).
#include "app/screenshot.h"
#include "log/sampler.h"
#include "tests/gui/band_pattern.h"

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

static void paint_bands(Display* display, Window window, int width, int height) {
    GC gc = DefaultGC(display, DefaultScreen(display));
    int start = 0;
    for (int x = 1; x <= width; ++x) {
        if (x < width && band_colour_at(x, width) == band_colour_at(start, width)) continue;
        XSetForeground(display, gc, band_colour_at(start, width));
        XFillRectangle(display, window, gc, start, 0, static_cast<unsigned>(x - start),
                       static_cast<unsigned>(height));
        start = x;
    }
    XFlush(display);
}

static double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int main(int argc, char** argv) {
    const auto start = std::chrono::steady_clock::now();
    double close_at = -1, live = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--log")
            sampler_settings.logging_path = value;
        else if (name == "--interval")
            sampler_settings.interval = std::atof(value);
        else if (name == "--screenshot")
            sampler_settings.screenshot_path = value;
        else if (name == "--verbosity")
            sampler_settings.verbosity = std::atoi(value);
        else if (name == "--close-at")
            close_at = std::atof(value);
        else if (name == "--live")
            live = std::atof(value);
    }
    sampler_settings.capture = capture_window_png;

    XInitThreads();
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "driver: cannot open display\n");
        return 3;
    }
    int screen = DefaultScreen(display);
    if (DefaultDepth(display, screen) != 24) {
        std::fprintf(stderr, "driver: needs a 24-bit screen\n");
        return 3;
    }
    const int width = 760, height = 560;
    Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), 20, 20, width, height, 1,
                            BlackPixel(display, screen), WhitePixel(display, screen));
    std::string error;
    if (!start_sampler(display, window, "pagelore",
                       {"mem_available_kb", "mem_free_kb", "swap_free_kb"}, error)) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        std::exit(2);
    }
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);
    // Left in stdout's buffer, as the GUI's own report echo may be when the sampler ends the run.
    std::printf("window shown\n");

    if (close_at < 0) {
        for (;;) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == Expose && event.xexpose.count == 0)
                paint_bands(display, window, width, height);
        }
    }
    while (seconds_since(start) < close_at) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == Expose && event.xexpose.count == 0)
                paint_bands(display, window, width, height);
        }
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, 20);
    }
    close_display_guarded(display);
    double left = live - seconds_since(start);
    if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
    return 0;
}
