// Opening the GUI's X connection so that nothing the server says can end the program
// unannounced.
#pragma once

#include <X11/Xlib.h>

// XOpenDisplay of DISPLAY, then: protocol errors are recorded instead of ending the process
// (the first frame reads back a window the window manager has not mapped yet), and a lost
// connection ends it with a message on stderr and status 1, after the CSV log's shutdown row
// (end_sampled_process). Null when the display cannot be opened.
Display* open_gui_display();
