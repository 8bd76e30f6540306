// The GUI face: one window with ten widgets over the swap monitor's GUI actions. gui_main
// opens the display and the window, starts the sampler thread when a log or a screenshot is
// wanted, builds the styles and widgets, shows the example data and then hands X events to
// the widgets until the window manager closes the window.
#include "app/gui_main.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/gui_context.h"
#include "app/gui_events.h"
#include "app/gui_frame.h"
#include "app/gui_widgets.h"
#include "app/gui_window.h"
#include "app/identity.h"
#include "app/options.h"
#include "app/screenshot.h"
#include "app/x_connection.h"
#include "log/sampler.h"
#include "app/gui_actions.h"
#include "toolkit/render/style.h"

// The sampler has to run before the window is mapped, so that the screenshot's two
// seconds count from the start of the GUI. Exits with 2 when the CSV log cannot be opened.
static void start_sampler_if_asked(Window window) {
    if (common_options.screenshot_path.empty() && common_options.logging_path.empty()) return;
    sampler_settings.logging_path = common_options.logging_path;
    sampler_settings.interval = common_options.interval;
    sampler_settings.screenshot_path = common_options.screenshot_path;
    sampler_settings.verbosity = common_options.verbosity;
    sampler_settings.capture = capture_window_png;
    std::string error;
    if (!start_sampler(display, window, app_name, log_columns, error)) {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        std::exit(2);
    }
}

int gui_main() {
    display = open_gui_display();
    if (!display) {
        std::fputs("pagelore: cannot open display\n", stderr);
        return 1;
    }
    main_window = create_main_window(display, DefaultScreen(display), common_options);
    start_sampler_if_asked(main_window);
    wm_delete_window = announce_main_window(display, main_window);
    XMapWindow(display, main_window);

    StyleRegistry registry;
    build_gui(registry);

    show_example_data("mock data (launch)");
    paint_frame();

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (!handle_event(event)) break;
    }
    // A screenshot may still be pending in the sampler: it must never see a closed display.
    close_display_guarded(display);
    registry.release();
    return 0;
}
