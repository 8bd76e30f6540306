// Times the GUI's own paths on a live window with a dark theme (soft shapes on):
//   frame   one full frame (render_frame and its snapshot), until the server is done (XSync)
//   expose  one Expose of the whole window served from the back buffer
//   click   a press and a release on "Scan processes": the scan and its frames
// Each is reported as a ratio against two references measured in the same run on the same
// window: one whole-window XCopyArea, and one whole-window XGetImage plus XPutImage.
//
// With --first-frame it only starts, paints the first frame, waits until the server has done
// it and exits: timed from outside, that is start to first frame. With --click-once it also
// clicks "Scan processes" once before it exits: a whole GUI session's peak memory, measured
// from outside. --theme default paints without a theme (no soft shapes).
//
//   gui_bench [--theme NAME] [--seconds S] [--first-frame | --click-once]
//   (DISPLAY must name a server)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/gui_context.h"
#include "app/gui_events.h"
#include "app/gui_frame.h"
#include "app/gui_start.h"
#include "app/options.h"
#include "app/theme.h"
#include "toolkit/render/frame.h"
#include "toolkit/render/render_mode.h"
#include "toolkit/render/rounded_style.h"
#include "toolkit/render/style.h"

namespace {

using Clock = std::chrono::steady_clock;

// Mean seconds per run of op, repeated for at least `seconds` after a short warm-up.
double time_per_run(const std::function<void()>& op, double seconds) {
    for (int i = 0; i < 3; ++i) op();
    long runs = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    do {
        op();
        ++runs;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < seconds);
    return elapsed / static_cast<double>(runs);
}

XEvent button_event(int type, int x, int y) {
    XEvent event{};
    event.type = type;
    event.xbutton.window = main_window;
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.button = 1;
    return event;
}

// A press and a release on "Scan processes", each answered by its frame.
void click_scan() {
    XEvent press = button_event(ButtonPress, 100, 99),
           release = button_event(ButtonRelease, 100, 99);
    handle_event(press);
    handle_event(release);
}

void wait_for_expose() {
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == Expose) {
            handle_event(event);  // the first Expose: a full frame that takes the first snapshot
            return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string theme_name = "github-dark";
    double seconds = 1.0;
    bool first_frame_only = false, click_once = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--first-frame") == 0)
            first_frame_only = true;
        else if (std::strcmp(argv[i], "--click-once") == 0)
            click_once = true;
        else if (std::strcmp(argv[i], "--theme") == 0 && i + 1 < argc)
            theme_name = argv[++i];
        else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::atof(argv[++i]);
    }
    app_theme = theme_name == "default" ? nullptr : find_theme(theme_name.c_str());
    if (!app_theme && theme_name != "default") {
        std::fprintf(stderr, "gui_bench: unknown theme %s\n", theme_name.c_str());
        return 2;
    }
    init_rounded_style(app_theme);
    render_mode() = RenderMode::Retained;

    // The actions echo every result on stdout: keep the figures apart from that.
    FILE* report = fdopen(dup(1), "w");
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);

    StyleRegistry registry;
    std::string error;
    if (start_gui(CommonOptions{}, registry, error) != GuiStart::Running) {
        std::fprintf(stderr, "gui_bench: cannot open display\n");
        return 1;
    }
    wait_for_expose();
    if (first_frame_only || click_once) {
        if (click_once) click_scan();
        XSync(display, False);
        return 0;
    }

    XWindowAttributes attrs;
    XGetWindowAttributes(display, main_window, &attrs);
    const unsigned width = static_cast<unsigned>(attrs.width),
                   height = static_cast<unsigned>(attrs.height);
    Pixmap copy_source =
        XCreatePixmap(display, main_window, width, height, static_cast<unsigned>(attrs.depth));
    XCopyArea(display, main_window, copy_source, default_gc, 0, 0, width, height, 0, 0);

    const double copy_area = time_per_run(
        [&] {
            XCopyArea(display, copy_source, main_window, default_gc, 0, 0, width, height, 0, 0);
            XSync(display, False);
        },
        seconds);
    const double get_put = time_per_run(
        [&] {
            XImage* image =
                XGetImage(display, main_window, 0, 0, width, height, AllPlanes, ZPixmap);
            if (image) {
                XPutImage(display, main_window, default_gc, image, 0, 0, 0, 0, width, height);
                XDestroyImage(image);
            }
            XSync(display, False);
        },
        seconds);
    const double frame = time_per_run(
        [] {
            paint_frame();
            XSync(display, False);
        },
        seconds);
    const double expose = time_per_run(
        [] {
            XEvent event{};
            event.type = Expose;
            event.xexpose.window = main_window;
            event.xexpose.width = 760;
            event.xexpose.height = 560;
            handle_event(event);
            XSync(display, False);
        },
        seconds);
    const double click = time_per_run(
        [] {
            click_scan();
            XSync(display, False);
        },
        seconds);

    std::fprintf(report, "theme %s, window %ux%u, render mode retained\n", theme_name.c_str(),
                 width, height);
    std::fprintf(report, "reference  XCopyArea whole window      %9.1f us\n", copy_area * 1e6);
    std::fprintf(report, "reference  XGetImage+XPutImage window  %9.1f us\n", get_put * 1e6);
    struct Row {
        const char* name;
        double seconds;
    };
    for (const Row& row : {Row{"full frame", frame}, Row{"served Expose", expose},
                           Row{"click Scan processes", click}})
        std::fprintf(report, "%-22s %9.1f us   %8.2f x XCopyArea   %6.2f x XGetImage+XPutImage\n",
                     row.name, row.seconds * 1e6, row.seconds / copy_area, row.seconds / get_put);
    std::fclose(report);
    XFreePixmap(display, copy_source);
    XCloseDisplay(display);
    registry.release();
    return 0;
}
