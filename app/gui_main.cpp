// The GUI face: one window with ten widgets over the swap monitor's GUI actions. gui_main
// starts the GUI (display, window, the sampler thread when a log or a screenshot is wanted,
// styles, widgets, the example data and the first frame) and then hands X events to the
// widgets until the window manager closes the window.
#include "app/gui_main.h"

#include <cstdio>
#include <string>

#include "app/frame_request.h"
#include "app/gui_context.h"
#include "app/gui_events.h"
#include "app/gui_start.h"
#include "app/options.h"
#include "log/sampler.h"
#include "toolkit/render/style.h"

int gui_main() {
    StyleRegistry registry;
    std::string error;
    switch (start_gui(common_options, registry, error)) {
    case GuiStart::NoDisplay:
        std::fputs("pagelore: cannot open display\n", stderr);
        return 1;
    case GuiStart::LogRefused:
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return 2;
    case GuiStart::Running:
        break;
    }

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (!handle_event(event)) break;
    }
    end_frame_requests();
    // A screenshot may still be pending in the sampler: it must never see a closed display.
    close_display_guarded(display);
    registry.release();
    return 0;
}
