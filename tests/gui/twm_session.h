// twm on a private test server: placing new windows without asking the user and without
// grabbing the server, with the core font "fixed" (twm's default fonts are not installed) in
// the C locale, so that a font set is found.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <string>

struct TwmSession {
    pid_t pid = -1;
    // Starts twm on display_name with its config in dir, and waits (through dpy, a connection
    // to the same server) until it has framed a window of ours, so that it is in charge and
    // idle in its event loop. False when it did not get there.
    bool start(Display* dpy, const std::string& display_name, const std::string& dir);
    ~TwmSession();
};
