#include "toolkit/render/x_errors.h"

static XErrorRecord x_error_record;

// Runs inside Xlib with the display locked: it must not make requests of its own.
static int record_x_error(Display*, XErrorEvent* event) {
    x_error_record.count++;
    x_error_record.error_code = event->error_code;
    x_error_record.request_code = event->request_code;
    x_error_record.minor_code = event->minor_code;
    x_error_record.serial = event->serial;
    return 0;
}

void install_x_error_handler() { XSetErrorHandler(record_x_error); }

XErrorRecord last_x_error() { return x_error_record; }

void clear_x_error() { x_error_record = XErrorRecord{}; }

std::string x_error_text(Display* display, const XErrorRecord& record) {
    char text[256] = {};
    XGetErrorText(display, record.error_code, text, sizeof text);
    return text;
}
