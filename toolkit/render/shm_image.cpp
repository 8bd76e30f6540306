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
#include <X11/extensions/shmproto.h>  // X_ShmPutImage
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
    XRequestMark first_put;  // display null until the first put
    DisplayShm* next = nullptr;
};

DisplayShm* displays = nullptr;
bool shared_allowed = true;

DisplayShm* find_display(Display* dpy) {
    for (DisplayShm* s = displays; s; s = s->next)
        if (s->dpy == dpy) return s;
    return nullptr;
}

// Makes a segment of size bytes and attaches it on both sides. False when this process cannot
// have it or the server refuses it; nothing is left of it then.
bool attach_segment(Display* dpy, std::size_t size, XShmSegmentInfo& segment) {
    segment = XShmSegmentInfo{};
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* addr = shmat(id, nullptr, 0);
    // Marked for removal at once, before any request that could end the process: it goes away
    // with the last detach however the process ends. (Linux lets the server attach it still.)
    shmctl(id, IPC_RMID, nullptr);
    if (addr == reinterpret_cast<void*>(-1)) return false;
    segment.shmid = id;
    segment.shmaddr = static_cast<char*>(addr);
    segment.readOnly = False;
    // Locked from the mark to the request, so that no other thread's request takes its serial.
    XLockDisplay(dpy);
    const XRequestMark attach = mark_x_requests(dpy);
    const Bool sent = XShmAttach(dpy, &segment);
    XUnlockDisplay(dpy);
    XSync(dpy, False);
    if (sent && !x_request_failed(attach)) return true;
    shmdt(addr);
    segment = XShmSegmentInfo{};
    return false;
}

void detach_segment(Display* dpy, XShmSegmentInfo& segment, bool server_alive) {
    if (server_alive) {
        XShmDetach(dpy, &segment);
        XSync(dpy, False);  // the server is done with the pixels before they go
    }
    shmdt(segment.shmaddr);
    segment = XShmSegmentInfo{};
}

void detach(DisplayShm& s, bool server_alive) {
    if (!s.attached) return;
    detach_segment(s.dpy, s.segment, server_alive);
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

// A segment of at least size bytes in place of the display's old one. False when refused.
bool attach(DisplayShm& s, std::size_t size) {
    detach(s, true);
    if (!attach_segment(s.dpy, size, s.segment)) return false;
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
    // A shared put is not waited for: an error from an earlier one ends the shared path.
    XErrorRecord e;
    if (s->state == ShmState::Usable && s->first_put.display &&
        x_error_since(s->first_put, e, s->major_opcode, X_ShmPutImage))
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
        if (s && s->attached && area.image->data == s->segment.shmaddr) {
            if (!s->first_put.display) s->first_put = mark_x_requests(dpy);
            XShmPutImage(dpy, d, gc, area.image, 0, 0, x, y, w, h, False);
        }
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

void allow_shared_areas(bool allow) {
    shared_allowed = allow;
    if (allow) return;
    for (DisplayShm* s = displays; s; s = s->next) detach(*s, true);
}

namespace {

// Reads image's size of d at (0, 0) into image over segment (image's own, not attached yet),
// which is gone again when this returns, and gives the pixels in a plain image of the same
// layout, which XDestroyImage frees whole. Null when the segment is refused or the read fails.
XImage* read_through_own_segment(Display* dpy, Drawable d, XImage* image,
                                 XShmSegmentInfo& segment) {
    const std::size_t size = static_cast<std::size_t>(image->bytes_per_line) * image->height;
    char* copy = static_cast<char*>(std::malloc(size));
    if (!copy || !attach_segment(dpy, size, segment)) {
        std::free(copy);
        return nullptr;
    }
    image->data = segment.shmaddr;
    const bool read = XShmGetImage(dpy, d, image, 0, 0, AllPlanes);
    if (read) std::memcpy(copy, segment.shmaddr, size);
    detach_segment(dpy, segment, true);
    image->data = nullptr;
    XImage* plain = nullptr;
    if (read)
        plain = XCreateImage(
            dpy, DefaultVisual(dpy, DefaultScreen(dpy)), static_cast<unsigned>(image->depth),
            ZPixmap, 0, copy, static_cast<unsigned>(image->width),
            static_cast<unsigned>(image->height), image->bitmap_pad, image->bytes_per_line);
    if (!plain) std::free(copy);
    return plain;
}

}  // namespace

XImage* read_whole_shared(Display* dpy, Drawable d, int w, int h) {
    if (!shared_allowed || w <= 0 || h <= 0 || !connection_is_local(dpy) ||
        !XShmQueryExtension(dpy))
        return nullptr;
    Window root;
    int gx, gy;
    unsigned int dw, dh, bw, depth;
    if (!XGetGeometry(dpy, d, &root, &gx, &gy, &dw, &dh, &bw, &depth)) return nullptr;
    XShmSegmentInfo segment{};
    XImage* image =
        XShmCreateImage(dpy, DefaultVisual(dpy, DefaultScreen(dpy)), depth, ZPixmap, nullptr,
                        &segment, static_cast<unsigned>(w), static_cast<unsigned>(h));
    if (!image) return nullptr;
    XImage* plain = read_through_own_segment(dpy, d, image, segment);
    XDestroyImage(image);
    return plain;
}
