#include "app/gui_start.h"

#include <csignal>

#include "app/frame_request.h"
#include "app/gui_actions.h"
#include "app/gui_context.h"
#include "app/gui_frame.h"
#include "app/gui_widgets.h"
#include "app/gui_window.h"
#include "app/identity.h"
#include "app/options.h"
#include "app/x_connection.h"
#include "log/sampler.h"

// The sampler has to run before the window is mapped, so that the screenshot's two
// seconds count from the start of the GUI.
static bool start_sampler_if_asked(const CommonOptions& options, std::string& error) {
    if (options.screenshot_path.empty() && options.logging_path.empty()) return true;
    sampler_settings.logging_path = options.logging_path;
    sampler_settings.interval = options.interval;
    sampler_settings.screenshot_path = options.screenshot_path;
    sampler_settings.verbosity = options.verbosity;
    // The GUI thread paints the frame to capture into a pixmap: a grab of the window itself
    // would show whatever covers it, and fail where it lies off the screen.
    init_frame_requests(display);
    sampler_settings.prepare = request_painted_frame;
    sampler_settings.capture = capture_painted_frame_png;
    return start_sampler(display, main_window, app_name, log_columns, error);
}

GuiStart start_gui(const CommonOptions& options, StyleRegistry& registry, std::string& error) {
    // A reader of our report that went away is a write error to report, not the end of the
    // GUI (and of its log without the last row).
    std::signal(SIGPIPE, SIG_IGN);
    display = open_gui_display();
    if (!display) return GuiStart::NoDisplay;
    main_window = create_main_window(display, DefaultScreen(display), options);
    if (!start_sampler_if_asked(options, error)) {
        XCloseDisplay(display);
        display = nullptr;
        return GuiStart::LogRefused;
    }
    wm_delete_window = announce_main_window(display, main_window);
    XMapWindow(display, main_window);

    build_gui(registry);
    show_example_data("mock data (launch)");
    paint_frame();
    return GuiStart::Running;
}
