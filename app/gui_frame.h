// One frame of the GUI window: every widget in its fixed order, with the two label strips
// cleared of the drop shadows above them.
#pragma once

#include <X11/Xlib.h>

#include <string>

// render_frame on the GUI context's window.
void paint_frame();

// The same frame painted into a new pixmap of the window's size and depth, over the window's
// background, so that it holds the program's own pixels whatever covers the window or lies
// off the screen. Soft shapes blend over the pixmap's pixels as they do over the window's.
// GUI thread only. 0 with error set when the server refuses the pixmap.
Pixmap paint_frame_pixmap(int& width, int& height, std::string& error);
