// Offering X events to the widgets: each kind of event goes to the widgets in a fixed order
// until one takes it, and a taken event is answered by a frame. A taken release or key that
// runs an action gets two: the one the action paints when it is done, then this one.
#pragma once

#include <X11/Xlib.h>

// Handles one event of the main window. False when the window manager asked the window to
// close or the window was destroyed (the caller then shuts the GUI down); every event nobody
// takes paints nothing.
bool handle_event(XEvent& event);
