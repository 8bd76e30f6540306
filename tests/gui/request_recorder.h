// Watches what another client asks the X server to do, through the RECORD extension: which
// requests it sends and the sizes of its CopyArea requests. Tells a repaint from a copy.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/record.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <string>
#include <vector>

struct CopyAreaSize {
    int width = 0;
    int height = 0;
    XID destination = 0;
    XID source = 0;
};

// What the recorder has seen, as one thread takes it in and the test reads it.
struct RecordedRequests {
    std::map<int, int> counts;                            // core requests, by major opcode
    std::map<std::pair<int, int>, int> extension_counts;  // by major and minor opcode
    std::vector<CopyAreaSize> copies;
    int window_clears = 0;  // ClearArea of a whole window (XClearWindow): a frame begins
    void add(const RecordedRequests& more);
};

// The server's recording is read on a thread of the recorder's own with the blocking
// XRecordEnableContext: read now and then with XRecordProcessReplies, as the asynchronous
// form is, a busy server's replies lost requests of the client (gaps in its sequence numbers).
struct RequestRecorder : RecordedRequests {
    Display* control = nullptr;
    Display* data = nullptr;
    XRecordContext context = 0;

    // Records the client that owns resource (e.g. its window) on display_name, from the moment
    // it returns true on: every request the client sends after it is seen.
    bool start(const std::string& display_name, XID resource, std::string& error);
    // Takes in what the recording thread has seen so far.
    void pump();
    void reset();
    int count(int opcode) const;
    // Requests of the extension called name with this minor opcode (0 if it is missing).
    int count_extension(const char* name, int minor) const;
    // CopyArea requests so far that drew into destination, and that copied from source.
    int copies_into(XID destination) const;
    int copies_from(XID source) const;
    void stop();
    ~RequestRecorder() { stop(); }

    // Shared with the recording thread.
    std::mutex mutex;
    std::condition_variable started;
    bool recording = false;
    RecordedRequests incoming;
    std::thread reader;
};

// Requests that draw into a window or fetch its pixels: any of them means a repaint.
bool is_painting_request(int opcode);

// Sends the window a synthetic Expose of its whole size, as the server sends one.
void send_full_expose(Display* dpy, Window window);

// Sends the window a synthetic full-size Expose and waits, at most timeout seconds, until the
// client that owns it answers. Events are handled in order, so every event sent to it before
// has been handled by then. A viewable window must keep a snapshot (retained or dirty mode):
// the answer is then its one copy into the window, which nothing else sends. An unviewable
// window has no snapshot and answers with a frame, which a frame still under way when the
// wait began can pass for. False on timeout.
bool wait_events_handled(Display* dpy, Window window, double timeout);
