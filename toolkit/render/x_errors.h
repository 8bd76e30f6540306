// X protocol errors recorded instead of ending the process.
#pragma once

#include <X11/Xlib.h>

#include <string>

// The latest error since the last clear; count 0 means none.
struct XErrorRecord {
    int count = 0;
    int error_code = 0;    // e.g. BadMatch
    int request_code = 0;  // e.g. X_GetImage
    int minor_code = 0;
    unsigned long serial = 0;
};

// Replaces Xlib's default handler (which exits) by one that records the error and lets the
// failing call return its failure, e.g. XGetImage of an area that is not viewable gives null.
// Install right after XOpenDisplay.
void install_x_error_handler();

XErrorRecord last_x_error();
void clear_x_error();

// The error's name and meaning as the server's error database gives them, e.g.
// "BadAlloc (insufficient resources for operation)". Makes no request.
std::string x_error_text(Display* display, const XErrorRecord& record);
