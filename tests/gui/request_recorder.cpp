/*
 * Counts the requests one X client sends, using two connections and a thread. The thread blocks on
 * the data connection, and its callback tallies each request into incoming under the mutex; pump
 * moves that tally into the recorder's own totals, which the counting methods read without a lock.
 * They therefore see nothing that has not been pumped, and belong to the thread that pumps. start
 * must have returned true before the activity to be measured, and stop ends the thread before it
 * closes the connections. wait_events_handled builds on this to tell when a client has worked
 * through its events.
 */
#include "tests/gui/request_recorder.h"

#include <X11/Xproto.h>

#include <chrono>

#include "tests/gui/gui_session.h"

void RecordedRequests::add(const RecordedRequests& more) {
    for (const auto& [opcode, n] : more.counts) counts[opcode] += n;
    for (const auto& [opcode, n] : more.extension_counts) extension_counts[opcode] += n;
    copies.insert(copies.end(), more.copies.begin(), more.copies.end());
    window_clears += more.window_clears;
}

static void take_request(RecordedRequests& seen, const XRecordInterceptData& intercepted) {
    const unsigned char* request = intercepted.data;
    // The first byte of a request is its major opcode. Core requests stay below 128; extensions
    // have 128 and up and conventionally put their minor opcode in the second byte.
    if (request[0] >= 128)
        seen.extension_counts[{request[0], request[1]}]++;
    else
        seen.counts[request[0]]++;
    // data_len counts units of four bytes. A CopyArea request is 28 bytes, so data_len 7 just
    // passes, and a shorter piece is not read through the struct.
    if (request[0] == X_CopyArea && intercepted.data_len * 4 >= sizeof(xCopyAreaReq)) {
        const xCopyAreaReq* copy = reinterpret_cast<const xCopyAreaReq*>(request);
        // Both drawables are plain XIDs, so the compiler would not notice a swap: destination
        // comes before source, as in CopyAreaSize.
        seen.copies.push_back({copy->width, copy->height, copy->dstDrawable, copy->srcDrawable});
    }
    if (request[0] == X_ClearArea && intercepted.data_len * 4 >= sizeof(xClearAreaReq)) {
        const xClearAreaReq* clear = reinterpret_cast<const xClearAreaReq*>(request);
        // In ClearArea a zero width or height means up to the window's edge, so four zeros clear
        // the whole window.
        if (clear->x == 0 && clear->y == 0 && clear->width == 0 && clear->height == 0)
            seen.window_clears++;
    }
}

// Runs on the reader thread, from inside XRecordEnableContext.
static void on_intercepted(XPointer closure, XRecordInterceptData* intercepted) {
    RequestRecorder* self = reinterpret_cast<RequestRecorder*>(closure);
    {
        std::lock_guard<std::mutex> lock(self->mutex);
        if (intercepted->category == XRecordStartOfData) self->recording = true;
        if (intercepted->category == XRecordFromClient && intercepted->data)
            take_request(self->incoming, *intercepted);
    }
    // Notified after the lock is released, so the woken thread can take the mutex at once.
    if (intercepted->category == XRecordStartOfData) self->started.notify_all();
    // The callback owns the data it is handed and must free it for every category, not just for
    // the requests it counts.
    XRecordFreeData(intercepted);
}

bool RequestRecorder::start(const std::string& display_name, XID resource, std::string& error) {
    // Enabling a context ties up its connection until the context is disabled, so creating and
    // disabling it need a second one. When start fails, whatever was opened is left for stop to
    // release.
    control = XOpenDisplay(display_name.c_str());
    data = XOpenDisplay(display_name.c_str());
    int major = 0, minor = 0;
    if (!control || !data || !XRecordQueryVersion(control, &major, &minor)) {
        error = "no RECORD extension on " + display_name;
        return false;
    }
    XRecordRange* range = XRecordAllocRange();
    range->core_requests.first = X_CreateWindow;
    range->core_requests.last = X_NoOperation;
    range->ext_requests.ext_major = {128, 255};
    range->ext_requests.ext_minor = {0, 255};
    XRecordClientSpec client = resource;
    context = XRecordCreateContext(control, 0, &client, 1, &range, 1);
    XFree(range);
    // The server keeps no order between connections. The round trip makes sure the context exists
    // before the data connection asks to enable it.
    XSync(control, False);
    if (!context) {
        error = "cannot record the client";
        return false;
    }
    // Returns only when the context is disabled (see stop).
    reader = std::thread([this] {
        XRecordEnableContext(data, context, on_intercepted, reinterpret_cast<XPointer>(this));
    });
    // The context is enabled when the server handles the request on the data connection, which
    // it may do after requests that come in on other connections (the test's input, the
    // client's drawing): those would not be recorded. The server says so with the first reply.
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate covers a notification that came before the wait as well as a spurious wakeup.
    if (!started.wait_for(lock, std::chrono::seconds(20), [&] { return recording; })) {
        error = "the server never started recording the client";
        return false;
    }
    return true;
}

void RequestRecorder::pump() {
    std::lock_guard<std::mutex> lock(mutex);
    add(incoming);
    // Emptied under the same lock, so nothing is counted twice or lost between the two steps: with
    // 5 in the totals and 3 incoming, this pump gives 8 and the next adds only newer requests.
    incoming = RecordedRequests();
}

void RequestRecorder::reset() {
    // Pumping first discards what the thread has already taken in; otherwise it would turn up in
    // the totals at the next pump.
    pump();
    static_cast<RecordedRequests&>(*this) = RecordedRequests();
}

int RequestRecorder::count(int opcode) const {
    auto it = counts.find(opcode);
    return it == counts.end() ? 0 : it->second;
}

int RequestRecorder::count_extension(const char* name, int minor) const {
    int major = 0, first_event = 0, first_error = 0;
    // The server assigns an extension's major opcode at run time, so it is looked up by name. This
    // needs the control connection: after stop the result is 0, whatever was recorded.
    if (!control || !XQueryExtension(control, name, &major, &first_event, &first_error)) return 0;
    auto it = extension_counts.find({major, minor});
    return it == extension_counts.end() ? 0 : it->second;
}

int RequestRecorder::copies_from(XID source) const {
    int n = 0;
    for (const CopyAreaSize& copy : copies) n += copy.source == source;
    return n;
}

int RequestRecorder::copies_into(XID destination) const {
    int n = 0;
    for (const CopyAreaSize& copy : copies) n += copy.destination == destination;
    return n;
}

void RequestRecorder::stop() {
    if (context && control) {
        // Disabling the context makes the reader's blocking call return; without it the join below
        // would wait forever.
        XRecordDisableContext(control, context);
        XSync(control, False);
    }
    if (reader.joinable()) reader.join();
    // With the reader gone, this last pump completes the totals, which stay readable after stop.
    pump();
    if (context && control) {
        XRecordFreeContext(control, context);
        XSync(control, False);
    }
    // Cleared so that a second call, such as the destructor's after an explicit stop, finds
    // nothing left to do.
    context = 0;
    recording = false;
    if (data) XCloseDisplay(data);
    if (control) XCloseDisplay(control);
    data = control = nullptr;
}

// CopyArea is left out on purpose of the count of repaints: a caller that accepts a copy too has
// to test for it, as wait_events_handled does.
bool is_painting_request(int opcode) {
    switch (opcode) {
    case X_ClearArea:
    case X_PolyPoint:
    case X_PolyLine:
    case X_PolySegment:
    case X_PolyRectangle:
    case X_PolyArc:
    case X_FillPoly:
    case X_PolyFillRectangle:
    case X_PolyFillArc:
    case X_PutImage:
    case X_GetImage:
    case X_PolyText8:
    case X_ImageText8:
        return true;
    default:
        return false;
    }
}

void send_full_expose(Display* dpy, Window window) {
    XWindowAttributes attrs{};
    XGetWindowAttributes(dpy, window, &attrs);
    XEvent expose{};
    // The zeroed count field marks this as the last Expose of its series, for clients that paint
    // only then.
    expose.xexpose.type = Expose;
    expose.xexpose.window = window;
    expose.xexpose.width = attrs.width;
    expose.xexpose.height = attrs.height;
    XSendEvent(dpy, window, False, ExposureMask, &expose);
    XSync(dpy, False);
}

bool wait_events_handled(Display* dpy, Window window, double timeout) {
    RequestRecorder recorder;
    std::string error;
    // Recording starts before the Expose is sent, so a quick answer cannot slip by. If it cannot
    // start, the result is false at once, without waiting for the timeout.
    if (!recorder.start(DisplayString(dpy), window, error)) return false;
    XWindowAttributes attrs{};
    bool viewable = XGetWindowAttributes(dpy, window, &attrs) && attrs.map_state == IsViewable;
    send_full_expose(dpy, window);
    return wait_until(
        [&] {
            recorder.pump();
            // The recorder is new, so its totals start at zero and one copy into the window is
            // enough.
            if (viewable) return recorder.copies_into(window) > 0;
            for (const auto& [opcode, count] : recorder.counts)
                if (count > 0 && (opcode == X_CopyArea || is_painting_request(opcode))) return true;
            return false;
        },
        timeout);
}
