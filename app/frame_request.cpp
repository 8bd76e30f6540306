#include "app/frame_request.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "app/gui_frame.h"
#include "app/screenshot.h"

namespace {

enum class FrameState { idle, requested, painted, failed, ended };

// Shared by the two threads; never destroyed, so the main thread's exit cannot pull it from
// under a sampler that is still waiting.
struct FrameExchange {
    std::mutex mutex;
    std::condition_variable changed;
    FrameState state = FrameState::idle;
    Pixmap pixmap = 0;
    int width = 0, height = 0;
    std::string error;
};
FrameExchange& exchange = *new FrameExchange;

Atom frame_request_type = 0;

// Long enough for any frame, even one behind a slow GUI action.
const auto answer_timeout = std::chrono::seconds(20);

}  // namespace

void init_frame_requests(Display* display) {
    frame_request_type = XInternAtom(display, "_PAGELORE_SCREENSHOT_FRAME", False);
}

bool serve_frame_request(const XClientMessageEvent& event) {
    if (!frame_request_type || event.message_type != frame_request_type) return false;
    {
        std::lock_guard<std::mutex> lock(exchange.mutex);
        if (exchange.state != FrameState::requested) return true;  // nobody is waiting
    }
    int width = 0, height = 0;
    std::string error;
    Pixmap pixmap = paint_frame_pixmap(width, height, error);
    {
        std::lock_guard<std::mutex> lock(exchange.mutex);
        exchange.state = pixmap ? FrameState::painted : FrameState::failed;
        exchange.pixmap = pixmap;
        exchange.width = width;
        exchange.height = height;
        exchange.error = error;
    }
    exchange.changed.notify_all();
    return true;
}

void end_frame_requests() {
    {
        std::lock_guard<std::mutex> lock(exchange.mutex);
        exchange.state = FrameState::ended;
    }
    exchange.changed.notify_all();
}

CapturePreparation request_painted_frame(Display* display, Window window, std::string& error) {
    {
        std::lock_guard<std::mutex> lock(exchange.mutex);
        if (exchange.state == FrameState::ended) return CapturePreparation::dropped;
        exchange.state = FrameState::requested;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = frame_request_type;
    event.xclient.format = 32;
    XLockDisplay(display);
    // No event mask: the server delivers it to the window's own client, the GUI.
    Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XUnlockDisplay(display);
    if (!sent) {
        error = "cannot ask the window for a frame";
        return CapturePreparation::failed;
    }

    std::unique_lock<std::mutex> lock(exchange.mutex);
    exchange.changed.wait_for(lock, answer_timeout,
                              [] { return exchange.state != FrameState::requested; });
    switch (exchange.state) {
    case FrameState::painted:
        return CapturePreparation::ready;
    case FrameState::ended:
        return CapturePreparation::dropped;
    case FrameState::failed:
        error = exchange.error;
        return CapturePreparation::failed;
    default:
        // A frame painted after this is not waited for any more.
        exchange.state = FrameState::idle;
        error = "the window painted no frame for the screenshot in " +
                std::to_string(answer_timeout.count()) + " seconds";
        return CapturePreparation::failed;
    }
}

bool capture_painted_frame_png(Display* display, Window window, int, int, const std::string& path,
                               std::string& error) {
    Pixmap pixmap = 0;
    int width = 0, height = 0;
    {
        std::lock_guard<std::mutex> lock(exchange.mutex);
        if (exchange.state == FrameState::painted) {
            pixmap = exchange.pixmap;
            width = exchange.width;
            height = exchange.height;
            exchange.state = FrameState::idle;
            exchange.pixmap = 0;
        }
    }
    if (!pixmap) {
        error = "the window painted no frame for the screenshot";
        return false;
    }
    XWindowAttributes attrs;
    PixelFormat format = XGetWindowAttributes(display, window, &attrs)
                             ? pixel_format_of(display, attrs.visual, attrs.colormap)
                             : pixel_format_of(display, nullptr, 0);
    bool written = capture_drawable_png(display, pixmap, width, height, format, path, error);
    XFreePixmap(display, pixmap);
    return written;
}
