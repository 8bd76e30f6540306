// Starts the sampler the way the GUI does, over a real window painted with the band pattern,
// so tests can watch it end the process.
//
//   sampler_driver [--log PATH] [--interval S] [--screenshot PATH] [--screenshot-delay S]
//                  [--verbosity N] [--close-then-exit-at-lines N] [--hold-capture XVFB_PID]
//                  [--gui-connection 1] [--stop-grace S]
//
// By default the main thread sits in XNextEvent like the GUI's event loop.
// --close-then-exit-at-lines closes the display through close_display_guarded as soon as the
// sampler runs, waits until the log holds N lines and returns from main (a normal exit).
// --hold-capture stops the X server with SIGSTOP just before the capture and says
// "holding capture, wake pipe FD" on stderr, so the capture hangs until the server goes on.
// --gui-connection opens the display as the GUI does (a lost server ends the run) and says
// "exit handlers ran" on stderr if the process ends through exit().
#include "app/screenshot.h"
#include "app/x_connection.h"
#include "log/sampler.h"
#include "tests/gui/band_pattern.h"

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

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

static pid_t held_server = -1;

static void say(const std::string& text) {
    ssize_t ignored = write(2, text.data(), text.size());
    (void)ignored;
}

// The window itself, at its current size.
static bool window_capture(Display* display, Window window, const std::string& path,
                           std::string& error) {
    return capture_window_png(display, window, 0, 0, path, error);
}

static bool held_capture(Display* display, Window window, const std::string& path,
                         std::string& error) {
    kill(held_server, SIGSTOP);
    say("holding capture, wake pipe " + std::to_string(wake_pipe[0]) + "\n");
    return window_capture(display, window, path, error);
}

static void report_exit_handlers() { say("exit handlers ran\n"); }

static long lines_in(const std::string& path) {
    std::ifstream in(path);
    return static_cast<long>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
}

// Waits (at most 30 s) until the file at path holds `lines` lines, woken by inotify.
static bool wait_for_lines(const std::string& path, long lines) {
    int watch = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(watch, path.c_str(), IN_MODIFY);
    for (int round = 0; round < 300 && lines_in(path) < lines; ++round) {
        pollfd p{watch, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char events[4096];
            ssize_t ignored = read(watch, events, sizeof events);
            (void)ignored;
        }
    }
    close(watch);
    return lines_in(path) >= lines;
}

int main(int argc, char** argv) {
    long exit_at_lines = -1;
    bool gui_connection = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--log")
            sampler_settings.logging_path = value;
        else if (name == "--interval")
            sampler_settings.interval = std::atof(value);
        else if (name == "--screenshot")
            sampler_settings.screenshot_path = value;
        else if (name == "--screenshot-delay")
            sampler_settings.screenshot_delay = std::atof(value);
        else if (name == "--verbosity")
            sampler_settings.verbosity = std::atoi(value);
        else if (name == "--close-then-exit-at-lines")
            exit_at_lines = std::atol(value);
        else if (name == "--hold-capture")
            held_server = static_cast<pid_t>(std::atol(value));
        else if (name == "--gui-connection")
            gui_connection = true;
        else if (name == "--stop-grace")
            sampler_settings.stop_grace = std::atof(value);
    }
    sampler_settings.capture = held_server > 0 ? held_capture : window_capture;

    XInitThreads();
    Display* display = gui_connection ? open_gui_display() : XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "driver: cannot open display\n");
        return 3;
    }
    if (gui_connection) std::atexit(report_exit_handlers);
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
    if (exit_at_lines >= 0) {
        close_display_guarded(display);
        return wait_for_lines(sampler_settings.logging_path, exit_at_lines) ? 0 : 4;
    }
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);
    // Left in stdout's buffer, as the GUI's own report echo may be when the sampler ends the run.
    std::printf("window shown\n");
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == Expose && event.xexpose.count == 0)
            paint_bands(display, window, width, height);
    }
}
