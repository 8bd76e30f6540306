// One shared segment per display, grown to the largest area read so far. The segment is marked
// for removal as soon as this process has attached it, so that it goes away with the last of
// the two attachments however the process ends; the display's close hook detaches it.
#include "toolkit/render/shm_image.h"

// before Xlibint.h, which defines min and max as macros
#include <cstdlib>
#include <cstring>
#include <string>  // (x_errors.h)

#include <X11/Xlibint.h>  // XESetCloseDisplay
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>

#include <cstddef>

#include "toolkit/render/x_errors.h"

namespace {

constexpr std::size_t max_prealloc = 64u << 20;

enum class ShmState { Unknown, Usable, Unusable };

struct DisplayShm {
    Display* dpy = nullptr;
    ShmState state = ShmState::Unknown;
    int major_opcode = 0;
    XShmSegmentInfo segment{};
    bool attached = false;
    std::size_t size = 0;
    unsigned long seen_serial = 0;  // errors up to this request are accounted for
    DisplayShm* next = nullptr;
};

DisplayShm* displays = nullptr;
bool shared_allowed = true;

DisplayShm* find_display(Display* dpy) {
    for (DisplayShm* s = displays; s; s = s->next)
        if (s->dpy == dpy) return s;
    return nullptr;
}

void detach(DisplayShm& s, bool server_alive) {
    if (!s.attached) return;
    if (server_alive) {
        XShmDetach(s.dpy, &s.segment);
        XSync(s.dpy, False);  // the server is done with the pixels before they go
    }
    shmdt(s.segment.shmaddr);
    s.segment = XShmSegmentInfo{};
    s.attached = false;
    s.size = 0;
}

void forget_display(Display* dpy, bool server_alive) {
    for (DisplayShm** link = &displays; *link; link = &(*link)->next) {
        if ((*link)->dpy != dpy) continue;
        DisplayShm* s = *link;
        detach(*s, server_alive);
        *link = s->next;
        delete s;
        return;
    }
}

int on_close_display(Display* dpy, XExtCodes*) {
    forget_display(dpy, true);
    return 0;
}

// The MIT-SHM segment id means something only to a server on this host.
bool connection_is_local(Display* dpy) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getsockname(ConnectionNumber(dpy), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return false;
    return addr.ss_family == AF_UNIX;
}

int attach_failed_count = 0;
int note_attach_error(Display*, XErrorEvent*) {
    ++attach_failed_count;
    return 0;
}

// Makes and attaches a segment of at least size bytes. False when the server refuses it.
bool attach(DisplayShm& s, std::size_t size) {
    detach(s, true);
    int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* addr = shmat(id, nullptr, 0);
    // Marked for removal at once, before any request that could end the process: it goes away
    // with the last detach however the process ends. (Linux lets the server attach it still.)
    shmctl(id, IPC_RMID, nullptr);
    if (addr == reinterpret_cast<void*>(-1)) return false;
    s.segment.shmid = id;
    s.segment.shmaddr = static_cast<char*>(addr);
    s.segment.readOnly = False;
    // A refused attach must not end the process, whatever handler the program has.
    XSync(s.dpy, False);
    attach_failed_count = 0;
    XErrorHandler previous = XSetErrorHandler(note_attach_error);
    const Bool sent = XShmAttach(s.dpy, &s.segment);
    XSync(s.dpy, False);
    XSetErrorHandler(previous);
    if (!sent || attach_failed_count > 0) {
        shmdt(addr);
        s.segment = XShmSegmentInfo{};
        return false;
    }
    s.attached = true;
    s.size = size;
    return true;
}

void give_up(DisplayShm& s) {
    detach(s, true);
    s.state = ShmState::Unusable;
}

DisplayShm* shared_for(Display* dpy) {
    if (!shared_allowed) return nullptr;
    DisplayShm* s = find_display(dpy);
    if (!s) {
        s = new DisplayShm;
        s->dpy = dpy;
        s->next = displays;
        displays = s;
        int first_event, first_error;
        if (connection_is_local(dpy) &&
            XQueryExtension(dpy, "MIT-SHM", &s->major_opcode, &first_event, &first_error) &&
            XShmQueryExtension(dpy)) {
            s->state = ShmState::Usable;
            XExtCodes* codes = XAddExtension(dpy);
            if (codes) XESetCloseDisplay(dpy, codes->extension, on_close_display);
            if (!codes) s->state = ShmState::Unusable;
        } else {
            s->state = ShmState::Unusable;
        }
    }
    // An error from an earlier shared request (e.g. an asynchronous put) ends the shared path.
    const XErrorRecord e = last_x_error();
    if (s->state == ShmState::Usable && e.count > 0 && e.request_code == s->major_opcode &&
        e.serial > s->seen_serial)
        give_up(*s);
    return s->state == ShmState::Usable ? s : nullptr;
}

AreaImage read_plain(Display* dpy, Drawable d, int x, int y, int w, int h) {
    AreaImage area;
    area.image = XGetImage(dpy, d, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                           AllPlanes, ZPixmap);
    return area;
}

}  // namespace

AreaImage read_area(Display* dpy, Drawable d, int x, int y, int w, int h) {
    DisplayShm* s = w > 0 && h > 0 ? shared_for(dpy) : nullptr;
    if (!s) return read_plain(dpy, d, x, y, w, h);

    const int screen = DefaultScreen(dpy);
    XImage* image = XShmCreateImage(
        dpy, DefaultVisual(dpy, screen), static_cast<unsigned>(DefaultDepth(dpy, screen)), ZPixmap,
        nullptr, &s->segment, static_cast<unsigned>(w), static_cast<unsigned>(h));
    if (!image) return read_plain(dpy, d, x, y, w, h);
    const std::size_t need = static_cast<std::size_t>(image->bytes_per_line) * image->height;
    if (need > s->size) {
        // Room for a whole screen at once: pages cost only once touched, and a segment that
        // does not have to grow is attached once and its pages are faulted in once.
        const std::size_t screen_bytes = static_cast<std::size_t>(image->bytes_per_line) /
                                         static_cast<std::size_t>(w) *
                                         static_cast<std::size_t>(DisplayWidth(dpy, screen)) *
                                         static_cast<std::size_t>(DisplayHeight(dpy, screen));
        // (Xlibint.h makes min and max macros: no std::min here.)
        const std::size_t screen_cap = screen_bytes < max_prealloc ? screen_bytes : max_prealloc;
        const std::size_t want = need + need / 4 > screen_cap ? need + need / 4 : screen_cap;
        if (!attach(*s, want)) {
            XDestroyImage(image);
            give_up(*s);
            return read_plain(dpy, d, x, y, w, h);
        }
    }
    image->data = s->segment.shmaddr;
    if (XShmGetImage(dpy, d, image, x, y, AllPlanes)) return AreaImage{image, true};

    image->data = nullptr;  // the segment is not the image's to free
    XDestroyImage(image);
    // A failed shared read of an area the plain read can give means the shared path is broken.
    s->seen_serial = last_x_error().serial;
    AreaImage plain = read_plain(dpy, d, x, y, w, h);
    if (plain.image) give_up(*s);
    return plain;
}

void put_area(Display* dpy, Drawable d, GC gc, const AreaImage& area, int x, int y) {
    if (!area.image || area.image->width <= 0 || area.image->height <= 0) return;
    const unsigned w = static_cast<unsigned>(area.image->width),
                   h = static_cast<unsigned>(area.image->height);
    if (area.shared) {
        DisplayShm* s = find_display(dpy);
        if (s && s->attached && area.image->data == s->segment.shmaddr)
            XShmPutImage(dpy, d, gc, area.image, 0, 0, x, y, w, h, False);
        return;
    }
    XPutImage(dpy, d, gc, area.image, 0, 0, x, y, w, h);
}

void release_area(AreaImage& area) {
    if (area.image) {
        if (area.shared) area.image->data = nullptr;  // the segment stays with the display
        XDestroyImage(area.image);
    }
    area = AreaImage{};
}

bool area_reads_shared(Display* dpy) {
    const DisplayShm* s = find_display(dpy);
    return shared_allowed && s && s->state == ShmState::Usable && s->attached;
}

void allow_shared_areas(bool allow) {
    shared_allowed = allow;
    if (allow) return;
    for (DisplayShm* s = displays; s; s = s->next) detach(*s, true);
}

XImage* read_whole_shared(Display* dpy, Drawable d, int w, int h) {
    if (!shared_allowed || w <= 0 || h <= 0 || !connection_is_local(dpy) ||
        !XShmQueryExtension(dpy))
        return nullptr;
    Window root;
    int gx, gy;
    unsigned int dw, dh, bw, depth;
    if (!XGetGeometry(dpy, d, &root, &gx, &gy, &dw, &dh, &bw, &depth)) return nullptr;
    XShmSegmentInfo segment{};
    const int screen = DefaultScreen(dpy);
    XImage* image = XShmCreateImage(dpy, DefaultVisual(dpy, screen), depth, ZPixmap, nullptr,
                                    &segment, static_cast<unsigned>(w), static_cast<unsigned>(h));
    if (!image) return nullptr;
    const std::size_t size = static_cast<std::size_t>(image->bytes_per_line) * image->height;
    char* copy = static_cast<char*>(std::malloc(size));
    const int id = copy ? shmget(IPC_PRIVATE, size, IPC_CREAT | 0600) : -1;
    void* addr = id < 0 ? reinterpret_cast<void*>(-1) : shmat(id, nullptr, 0);
    if (id >= 0) shmctl(id, IPC_RMID, nullptr);  // gone with the last detach, however it ends
    if (addr == reinterpret_cast<void*>(-1)) {
        std::free(copy);
        XDestroyImage(image);
        return nullptr;
    }
    segment.shmid = id;
    segment.shmaddr = static_cast<char*>(addr);
    segment.readOnly = False;
    image->data = segment.shmaddr;

    const int errors_before = last_x_error().count;
    const unsigned long first = NextRequest(dpy);
    bool ok = XShmAttach(dpy, &segment);
    XSync(dpy, False);
    const XErrorRecord e = last_x_error();
    const bool attached = ok && !(e.count != errors_before && e.serial >= first);
    ok = attached && XShmGetImage(dpy, d, image, 0, 0, AllPlanes);
    if (attached) {
        XShmDetach(dpy, &segment);
        XSync(dpy, False);  // the server is done with the segment
    }
    // The pixels move to a plain image of the same layout, which XDestroyImage frees whole.
    XImage* plain = nullptr;
    if (ok) {
        std::memcpy(copy, segment.shmaddr, size);
        plain = XCreateImage(dpy, DefaultVisual(dpy, screen), depth, ZPixmap, 0, copy,
                             static_cast<unsigned>(w), static_cast<unsigned>(h), image->bitmap_pad,
                             image->bytes_per_line);
    }
    shmdt(addr);
    image->data = nullptr;
    XDestroyImage(image);
    if (!plain) std::free(copy);
    return plain;
}
