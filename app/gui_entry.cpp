// The GUI module's entry. The module holds its own copy of everything the option parser sets
// (the options, the theme, the render mode, the rounded style), so it parses the command line
// that the program has already accepted once more: the same parse, with the same result.
#include <X11/Xlib.h>

#include "app/gui_main.h"
#include "app/gui_module.h"
#include "app/identity.h"
#include "app/options.h"
#include "toolkit/render/theme.h"

extern "C" int pagelore_gui_entry(int argc, char** argv) {
    // The GUI's sampler thread takes the display lock, which needs this before any other Xlib call.
    XInitThreads();
    ParseResult parsed = parse_common_options(argc, argv, app_name, app_version, app_help,
                                              app_options, log_columns, common_options);
    if (parsed != ParseResult::Continue) return exit_status(parsed);
    app_theme = common_options.theme;
    return gui_main();
}
