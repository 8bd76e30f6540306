#include "app/frame_request.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "app/gui_frame.h"
#include "app/screenshot.h"
#include "sys/monotonic_wait.h"
#include "sys/pipe.h"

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

// The sampler waits for the answer on its wake pipe, where a stop request also arrives.
void wake_sampler() {
    if (wake_pipe[1] < 0) return;
    const char byte = 0;
    ssize_t ignored = write(wake_pipe[1], &byte, 1);
    (void)ignored;
}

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
    wake_sampler();
    return true;
}

void end_frame_requests() {
    {
        std::lock_guard<std::mutex> lock(exchange.mutex);
        exchange.state = FrameState::ended;
    }
    exchange.changed.notify_all();
    wake_sampler();
}

namespace {

// False when the event loop has ended: there is no window to paint any more.
bool open_request() {
    std::lock_guard<std::mutex> lock(exchange.mutex);
    if (exchange.state == FrameState::ended) return false;
    exchange.state = FrameState::requested;
    return true;
}

bool send_request(Display* display, Window window) {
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
    return sent != 0;
}

bool answered() { return exchange.state != FrameState::requested; }

// Until the GUI thread answers, a stop is requested or the timeout passes. The answer and
// the stop signal both write to the wake pipe; without a pipe a stop is noticed only when
// the wait ends, as everywhere in the sampler.
void wait_for_answer() {
    const auto deadline = std::chrono::steady_clock::now() + answer_timeout;
    std::unique_lock<std::mutex> lock(exchange.mutex);
    while (!answered() && stop_requested.load() == 0) {
        const std::chrono::duration<double> left = deadline - std::chrono::steady_clock::now();
        if (left.count() <= 0) return;
        if (wake_pipe[0] < 0) {
            exchange.changed.wait_until(lock, deadline, answered);
            continue;
        }
        lock.unlock();
        wait_readable_for(wake_pipe[0], left.count());
        drain_pipe(wake_pipe[0]);
        lock.lock();
    }
}

CapturePreparation take_answer(std::string& error) {
    std::lock_guard<std::mutex> lock(exchange.mutex);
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
        if (stop_requested.load() != 0) return CapturePreparation::dropped;
        error = "the window painted no frame for the screenshot in " +
                std::to_string(answer_timeout.count()) + " seconds";
        return CapturePreparation::failed;
    }
}

}  // namespace

CapturePreparation request_painted_frame(Display* display, Window window, std::string& error) {
    if (!open_request()) return CapturePreparation::dropped;
    if (!send_request(display, window)) {
        error = "cannot ask the window for a frame";
        return CapturePreparation::failed;
    }
    wait_for_answer();
    return take_answer(error);
}

bool capture_painted_frame_png(Display* display, Window window, const std::string& path,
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
