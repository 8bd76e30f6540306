// The GUI's looks and widgets: the two styles, the ten widgets at their fixed boxes, and
// the callbacks that bind the buttons and the entry to the GUI actions.
#pragma once

struct StyleRegistry;

// Everything between the mapped window and the first frame: the default GC, the registry
// (which lives in the caller's frame for the whole run) with its styles, the widgets and
// their callbacks, all published in the GUI context.
void build_gui(StyleRegistry& registry);
