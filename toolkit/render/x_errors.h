// X protocol errors recorded instead of ending the process. One handler, installed once,
// files every error under the serial of the request that caused it, so that each caller asks
// about its own requests, whichever thread read the error off the connection.
#pragma once

#include <X11/Xlib.h>

#include <string>

struct XErrorRecord {
    int error_code = 0;    // e.g. BadMatch
    int request_code = 0;  // e.g. X_GetImage
    int minor_code = 0;
    unsigned long serial = 0;
};

// Replaces Xlib's default handler (which exits) by the recording one, which lets the failing
// call return its failure, e.g. XGetImage of an area that is not viewable gives null. Install
// right after XOpenDisplay; once is enough for every display and thread.
void install_x_error_handler();

// Where a display's requests and the record of errors stand: taken just before the requests
// to be asked about. Errors recorded before it, of any display, are never an answer.
struct XRequestMark {
    Display* display = nullptr;
    unsigned long serial = 0;         // of the next request
    unsigned long long recorded = 0;  // errors recorded so far
};
XRequestMark mark_x_requests(Display* display);

// An error arrives with a later reply: ask after a round trip (XSync) that follows the
// requests. Of the latest 1024 errors recorded:
// the first one since mark of a request from mark.serial on (only of the request with this
// major opcode, and this minor one, where they are not -1), false when there is none;
bool x_error_since(const XRequestMark& mark, XErrorRecord& error, int request_code = -1,
                   int minor_code = -1);
// whether the one request at mark.serial failed, and how.
bool x_request_failed(const XRequestMark& mark, XErrorRecord* error = nullptr);

// The error's name and meaning as the server's error database gives them, e.g.
// "BadAlloc (insufficient resources for operation)". Makes no request.
std::string x_error_text(Display* display, const XErrorRecord& record);
