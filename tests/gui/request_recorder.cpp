/*
 * Records another client's requests over two connections to the same server: control creates,
 * disables and frees the recording context, while data carries the recorded stream. The tallies
 * change only when pump handles what has arrived on data and the callback sorts each request into
 * them, so a caller starts the recorder, pumps, and then reads the counts. wait_events_handled
 * builds on this to learn when a client has answered an Expose.
 */
#include "tests/gui/request_recorder.h"

#include <X11/Xproto.h>

#include "tests/gui/gui_session.h"

static void on_intercepted(XPointer closure, XRecordInterceptData* intercepted) {
    RequestRecorder* self = reinterpret_cast<RequestRecorder*>(closure);
    // The stream also brings records that are not requests, such as the one marking its start;
    // they are skipped but still freed below.
    if (intercepted->category == XRecordFromClient && intercepted->data) {
        const unsigned char* request = intercepted->data;
        // Major opcodes from 128 up belong to extensions, whose second byte is the minor opcode.
        // In a core request that byte has other uses, so only the first one counts.
        if (request[0] >= 128)
            self->extension_counts[{request[0], request[1]}]++;
        else
            self->counts[request[0]]++;
        // data_len counts units of four bytes. The check makes sure the whole request is there
        // before its fields are read.
        if (request[0] == X_CopyArea && intercepted->data_len * 4 >= sizeof(xCopyAreaReq)) {
            const xCopyAreaReq* copy = reinterpret_cast<const xCopyAreaReq*>(request);
            self->copies.push_back({copy->width, copy->height, copy->dstDrawable});
        }
        if (request[0] == X_ClearArea && intercepted->data_len * 4 >= sizeof(xClearAreaReq)) {
            const xClearAreaReq* clear = reinterpret_cast<const xClearAreaReq*>(request);
            if (clear->x == 0 && clear->y == 0 && clear->width == 0 && clear->height == 0)
                self->window_clears++;
        }
    }
    XRecordFreeData(intercepted);
}

bool RequestRecorder::start(const std::string& display_name, XID resource, std::string& error) {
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
    // The server keeps no order between requests of different connections, so the context must
    // exist there before data refers to it.
    XSync(control, False);
    if (!context || !XRecordEnableContextAsync(data, context, on_intercepted,
                                               reinterpret_cast<XPointer>(this))) {
        error = "cannot record the client";
        return false;
    }
    return true;
}

void RequestRecorder::pump() {
    // Does nothing before start has opened the connection. XPending reads what has arrived without
    // waiting for more.
    if (!data) return;
    XPending(data);
    XRecordProcessReplies(data);
}

void RequestRecorder::reset() {
    // Takes in requests that have already arrived, so they are not counted after the reset.
    pump();
    counts.clear();
    extension_counts.clear();
    copies.clear();
    window_clears = 0;
}

int RequestRecorder::count(int opcode) const {
    auto it = counts.find(opcode);
    return it == counts.end() ? 0 : it->second;
}

int RequestRecorder::count_extension(const char* name, int minor) const {
    int major = 0, first_event = 0, first_error = 0;
    // The server assigns major opcodes to extensions at run time, so the name is looked up on each
    // call.
    if (!control || !XQueryExtension(control, name, &major, &first_event, &first_error)) return 0;
    auto it = extension_counts.find({major, minor});
    return it == extension_counts.end() ? 0 : it->second;
}

int RequestRecorder::copies_into(XID destination) const {
    int n = 0;
    for (const CopyAreaSize& copy : copies) n += copy.destination == destination;
    return n;
}

void RequestRecorder::stop() {
    if (context && control) {
        // The context is disabled through control, since data is occupied by the recording. The
        // pump then takes in the last records before the context is freed and both connections
        // close. Clearing the fields lets the destructor call this again after an explicit stop.
        XRecordDisableContext(control, context);
        XSync(control, False);
        pump();
        XRecordFreeContext(control, context);
        XSync(control, False);
    }
    context = 0;
    if (data) XCloseDisplay(data);
    if (control) XCloseDisplay(control);
    data = control = nullptr;
}

// CopyArea is left out, as a copy alone does not prove a repaint; callers that accept one test for
// it themselves.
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
    // The count field stays 0, which marks the last Expose of a series; a client may hold back its
    // painting until then.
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
    // Recording begins before the Expose is sent, as a quick answer could otherwise be missed.
    if (!recorder.start(DisplayString(dpy), window, error)) return false;
    XWindowAttributes attrs{};
    bool viewable = XGetWindowAttributes(dpy, window, &attrs) && attrs.map_state == IsViewable;
    send_full_expose(dpy, window);
    return wait_until(
        [&] {
            recorder.pump();
            if (viewable) return recorder.copies_into(window) > 0;
            for (const auto& [opcode, count] : recorder.counts)
                if (count > 0 && (opcode == X_CopyArea || is_painting_request(opcode))) return true;
            return false;
        },
        timeout);
}
