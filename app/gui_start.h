// The GUI's start-up, from opening the display to the first frame: one sequence for the
// program and for its benchmark.
#pragma once

#include <string>

struct CommonOptions;
struct StyleRegistry;

enum class GuiStart {
    Running,     // the window is mapped and painted; hand the events to handle_event
    NoDisplay,   // the display cannot be opened; nothing was started
    LogRefused,  // the CSV log cannot be opened; error says why, the display is closed again
};

// Opens the display and the window from options, starts the sampler when options ask for a
// log or a screenshot, maps the window, builds the styles in registry (which must outlive the
// GUI) and the widgets into the GUI context, shows the example data and paints a frame.
GuiStart start_gui(const CommonOptions& options, StyleRegistry& registry, std::string& error);
