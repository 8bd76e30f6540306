// Grabbing the window's pixels and saving them as a PNG.
#pragma once

#include <X11/Xlib.h>

#include <string>

// Grabs the window (its current size replaces width and height when it can be read), retrying
// while the grab is all black, and writes it to path with write_png_rgb. At most three grabs,
// each after a sync and 0.3 s of sleep. The caller holds XLockDisplay when other threads use
// the display. False with error set: "XGetImage failed", "screenshot is solid black after
// retries", or the writer's error.
bool capture_window_png(Display* display, Window window, int width, int height,
                        const std::string& path, std::string& error);
