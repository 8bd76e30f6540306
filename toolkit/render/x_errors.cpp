#include "toolkit/render/x_errors.h"

#include <mutex>

namespace {

struct FiledError {
    Display* display;
    XErrorRecord record;
};

// A ring of the latest errors: the handler may run on any thread that reads a display, while
// another asks about its own requests. Never destroyed, so that an error arriving as the
// process ends still finds it.
struct ErrorFile {
    static constexpr unsigned long long capacity = 1024;
    std::mutex mutex;
    FiledError errors[capacity];
    unsigned long long recorded = 0;
};
ErrorFile& error_file = *new ErrorFile;

// Runs inside Xlib with the display locked: it must not make requests of its own.
int record_x_error(Display* display, XErrorEvent* event) {
    std::lock_guard<std::mutex> lock(error_file.mutex);
    error_file.errors[error_file.recorded % ErrorFile::capacity] = FiledError{
        display,
        XErrorRecord{event->error_code, event->request_code, event->minor_code, event->serial}};
    error_file.recorded++;
    return 0;
}

// The first error recorded since mark for mark's display that fits.
template <typename Fits>
bool find_error(const XRequestMark& mark, Fits fits, XErrorRecord* error) {
    std::lock_guard<std::mutex> lock(error_file.mutex);
    unsigned long long i = mark.recorded;
    if (error_file.recorded - i > ErrorFile::capacity)
        i = error_file.recorded - ErrorFile::capacity;
    for (; i < error_file.recorded; ++i) {
        const FiledError& filed = error_file.errors[i % ErrorFile::capacity];
        if (filed.display != mark.display || !fits(filed.record)) continue;
        if (error) *error = filed.record;
        return true;
    }
    return false;
}

}  // namespace

void install_x_error_handler() { XSetErrorHandler(record_x_error); }

XRequestMark mark_x_requests(Display* display) {
    XRequestMark mark;
    mark.display = display;
    mark.serial = NextRequest(display);
    std::lock_guard<std::mutex> lock(error_file.mutex);
    mark.recorded = error_file.recorded;
    return mark;
}

bool x_error_since(const XRequestMark& mark, XErrorRecord& error, int request_code,
                   int minor_code) {
    return find_error(
        mark,
        [&](const XErrorRecord& e) {
            return e.serial >= mark.serial &&
                   (request_code == -1 || e.request_code == request_code) &&
                   (minor_code == -1 || e.minor_code == minor_code);
        },
        &error);
}

bool x_request_failed(const XRequestMark& mark, XErrorRecord* error) {
    return find_error(
        mark, [&](const XErrorRecord& e) { return e.serial == mark.serial; }, error);
}

std::string x_error_text(Display* display, const XErrorRecord& record) {
    char text[256] = {};
    XGetErrorText(display, record.error_code, text, sizeof text);
    return text;
}
