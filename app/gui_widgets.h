// The GUI's looks and widgets: the two styles, the ten widgets at their fixed boxes, and
// the callbacks that bind the buttons and the entry to the GUI actions.
#pragma once

struct StyleRegistry;

// Registers "default" (theme colours, grey without a theme) and "dark", and makes the first
// "default" current.
void register_styles(StyleRegistry& registry);

// Creates the ten widgets on the GUI context's window and registry, publishes them in the
// GUI context and hands the actions their five widgets.
void build_widgets();

// Scan, selftest and example buttons, then Return in the entry; each action paints a frame.
void install_callbacks();

// Everything between the mapped window and the first frame: the default GC, the registry
// (which lives in the caller's frame for the whole run) with its styles, the widgets and
// their callbacks, all published in the GUI context.
void build_gui(StyleRegistry& registry);
