// The GUI's one top-level window: its size and background, the hints a window manager reads,
// title, events and close protocol.
#pragma once

#include <X11/Xlib.h>

struct CommonOptions;

// KeyPress, ButtonPress, ButtonRelease, PointerMotion, Exposure and StructureNotify.
constexpr long gui_event_mask = KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                                PointerMotionMask | ExposureMask | StructureNotifyMask;

// The theme's window colour, or white without a theme or when the server refuses the colour.
unsigned long window_background(Display* dpy, int screen);

// Creates (does not map) the window: with fullscreen at (0, 0), two pixels smaller than the
// screen; otherwise at (20, 20), width and height from options, 760 x 560 where they are 0.
// Its background is the theme's window colour, or white without a theme or when the server
// refuses the colour. It carries WM_CLASS "pagelore"/"Pagelore", WM_NORMAL_HINTS with that
// position and size and a 200 x 150 minimum, WM_CLIENT_MACHINE and _NET_WM_PID.
Window create_main_window(Display* dpy, int screen, const CommonOptions& options);

// Title, event mask and the WM_DELETE_WINDOW protocol; returns the WM_DELETE_WINDOW atom.
Atom announce_main_window(Display* dpy, Window window);
