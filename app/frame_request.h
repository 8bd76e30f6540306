// The screenshot's frame, made by the thread that owns the widgets: the sampler thread asks
// through the event loop (a client message to the window), the GUI thread paints one frame
// into a pixmap and hands it over, and the sampler grabs that pixmap under the display lock.
// So the file holds the program's own pixels whatever covers the window or lies off the
// screen, and no X error of an unviewable window can occur during the capture.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "log/sampler.h"

// Before the sampler starts: the message type of a frame request on this display.
void init_frame_requests(Display* display);

// GUI thread, for every ClientMessage: true when it is a frame request (then the frame is
// painted into a pixmap and handed over, if the sampler is waiting for one), false for any
// other message.
bool serve_frame_request(const XClientMessageEvent& event);

// GUI thread, when its event loop has ended: a waiting or later request finds the window gone
// and drops the screenshot.
void end_frame_requests();

// Sampler thread, without the display lock (it takes it only to send the request): asks for a
// frame and waits for it. ready, failed with error set, or dropped when the event loop ended
// or a stop was requested meanwhile (the sampler then ends the run as for any stop).
CapturePreparation request_painted_frame(Display* display, Window window, std::string& error);

// Sampler thread, under the display lock, after request_painted_frame gave ready: grabs the
// painted pixmap, at its own size, in the window's visual and colour map, writes the PNG,
// frees the pixmap. capture_window_png's contract and errors.
bool capture_painted_frame_png(Display* display, Window window, const std::string& path,
                               std::string& error);
