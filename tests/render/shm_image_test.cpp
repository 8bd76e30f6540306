// Area read-back over MIT-SHM: the same pixels as the plain XGetImage path, and no shared
// segment outliving the process however it ends.
#include <gtest/gtest.h>

#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/render/x_fixture.h"
#include "tests/support/xvfb.h"
#include "toolkit/render/shapes.h"
#include "toolkit/render/shm_image.h"
#include "toolkit/render/x_errors.h"

namespace {

const Rgb window_bg{40, 80, 120};
const Rgb top{230, 120, 60}, bottom{120, 60, 30}, edge{250, 250, 250};

bool server_has_shm() {
    const char* extra = std::getenv("PAGELORE_TEST_XVFB_ARGS");
    return !(extra && std::string(extra).find("MIT-SHM") != std::string::npos);
}

// A background that differs at every pixel of a row and from row to row.
void paint_stripes(Display* dpy, Drawable d, GC gc, int w, int h) {
    for (int x = 0; x < w; x += 3) {
        XSetForeground(dpy, gc, static_cast<unsigned long>(x * 2654435761u) & 0xFFFFFF);
        XFillRectangle(dpy, d, gc, x, 0, 3, static_cast<unsigned>(h));
    }
    for (int y = 0; y < h; y += 7) {
        XSetForeground(dpy, gc, static_cast<unsigned long>(y * 40503u) & 0xFFFFFF);
        XDrawLine(dpy, d, gc, 0, y, w, y);
    }
}

struct Segment {
    int mode = 0;  // permissions plus SHM_DEST (01000) once marked for removal
    long attached = 0;
};

// The System V segments that process pid created, from /proc/sysvipc/shm.
std::vector<Segment> segments_of(pid_t pid) {
    std::vector<Segment> found;
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    std::getline(table, line);  // the header
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        long key, id, size, cpid, lpid, nattch;
        std::string perms;
        if (!(fields >> key >> id >> perms >> size >> cpid >> lpid >> nattch)) continue;
        if (cpid == pid) found.push_back({std::stoi(perms, nullptr, 8), nattch});
    }
    return found;
}

// The ids of the segments that `ipcs -m -p` lists as made by process pid.
std::set<long> ipcs_segments_of(pid_t pid) {
    std::set<long> ids;
    FILE* out = popen("ipcs -m -p", "r");
    if (!out) return {-1};
    char line[512];
    while (std::fgets(line, sizeof line, out)) {
        long id, cpid, lpid;
        char owner[128];
        if (std::sscanf(line, "%ld %127s %ld %ld", &id, owner, &cpid, &lpid) == 4 && cpid == pid)
            ids.insert(id);
    }
    return pclose(out) == 0 ? ids : std::set<long>{-1};
}

// Waits (at most 10 s) until none of pid's segments is left, as `ipcs -m` shows them.
bool segments_gone(pid_t pid) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ipcs_segments_of(pid).empty()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        poll(nullptr, 0, 10);  // a bounded wait for the server to drop its attachment
    }
    return true;
}

}  // namespace

using ShmImage = XTest;

TEST_F(ShmImage, SharedAndPlainPathsGiveTheSamePixels) {
    const int ww = 420, wh = 300;
    Window plain_win = make_window(0, 0, ww, wh, window_bg);
    Window shared_win = make_window(440, 0, ww, wh, window_bg);
    struct Box {
        int x1, y1, x2, y2, radius;
    } boxes[] = {{20, 30, 200, 120, 12},
                 {-30, -20, 120, 60, 6},
                 {150, 80, 460, 330, 20},
                 {60, 60, 64, 300, 2}};

    allow_shared_areas(false);
    paint_stripes(dpy, plain_win, gc, ww, wh);
    for (const Box& b : boxes)
        ASSERT_TRUE(draw_soft_shape(dpy, plain_win, gc, b.x1, b.y1, b.x2, b.y2, b.radius, top,
                                    bottom, edge, 0.7, nullptr));
    EXPECT_TRUE(segments_of(getpid()).empty());

    allow_shared_areas(true);
    paint_stripes(dpy, shared_win, gc, ww, wh);
    for (const Box& b : boxes)
        ASSERT_TRUE(draw_soft_shape(dpy, shared_win, gc, b.x1, b.y1, b.x2, b.y2, b.radius, top,
                                    bottom, edge, 0.7, nullptr));
    XSync(dpy, False);
    EXPECT_EQ(segments_of(getpid()).size(), server_has_shm() ? 1u : 0u);  // the display's
    EXPECT_EQ(first_error().error_code, 0);

    const std::vector<uint32_t> want = XTest::read_area(plain_win, 0, 0, ww, wh);
    EXPECT_NE(want, XTest::read_area(shared_win, 0, 0, 1, 1));  // something was drawn
    EXPECT_EQ(XTest::read_area(shared_win, 0, 0, ww, wh), want);

    // and the read itself gives what XGetImage gives, in areas that make the segment grow
    for (int w : {1, 37, 200, ww}) {
        AreaImage area = ::read_area(dpy, shared_win, ww - w, 5, w, wh - 10);
        ASSERT_NE(area.image, nullptr);
        EXPECT_EQ(area.shared, server_has_shm());
        XImage* plain = XGetImage(dpy, shared_win, ww - w, 5, static_cast<unsigned>(w),
                                  static_cast<unsigned>(wh - 10), AllPlanes, ZPixmap);
        ASSERT_NE(plain, nullptr);
        int mismatches = 0;
        for (int y = 0; y < wh - 10; y++)
            for (int x = 0; x < w; x++)
                if ((XGetPixel(area.image, x, y) & 0xFFFFFF) != (XGetPixel(plain, x, y) & 0xFFFFFF))
                    mismatches++;
        EXPECT_EQ(mismatches, 0) << w << " columns";
        XDestroyImage(plain);
        release_area(area);
    }
}

TEST_F(ShmImage, UnviewableAreaFailsOnBothPathsAndKeepsTheSharedOne) {
    Window shown = make_window(0, 0, 100, 100, window_bg);
    AreaImage first = ::read_area(dpy, shown, 0, 0, 50, 50);
    ASSERT_NE(first.image, nullptr);
    release_area(first);

    Window hidden = make_window(0, 0, 100, 100, window_bg, false);
    AreaImage none = ::read_area(dpy, hidden, 0, 0, 50, 50);
    EXPECT_EQ(none.image, nullptr);
    EXPECT_EQ(first_error().error_code, BadMatch);
    release_area(none);

    AreaImage again = ::read_area(dpy, shown, 0, 0, 50, 50);
    ASSERT_NE(again.image, nullptr);
    EXPECT_EQ(again.shared, server_has_shm());
    release_area(again);
}

// The whole-drawable read for the screenshot: XGetImage's pixels, a plain image, and no segment
// left behind; none at all on a server without the extension.
TEST_F(ShmImage, WholeDrawableReadGivesXGetImagesPixels) {
    const int w = 333, h = 211;
    const int screen = DefaultScreen(dpy);
    Pixmap pixmap = XCreatePixmap(dpy, RootWindow(dpy, screen), w, h,
                                  static_cast<unsigned>(DefaultDepth(dpy, screen)));
    paint_stripes(dpy, pixmap, gc, w, h);
    ASSERT_TRUE(
        draw_soft_shape(dpy, pixmap, gc, 10, 10, 300, 200, 14, top, bottom, edge, 0.7, nullptr));
    const std::set<long> before = ipcs_segments_of(getpid());
    XImage* shared = read_whole_shared(dpy, pixmap, w, h);
    EXPECT_EQ(ipcs_segments_of(getpid()), before);
    if (!server_has_shm()) {
        EXPECT_EQ(shared, nullptr);
        XFreePixmap(dpy, pixmap);
        return;
    }
    ASSERT_NE(shared, nullptr);
    XImage* plain = XGetImage(dpy, pixmap, 0, 0, w, h, AllPlanes, ZPixmap);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(shared->bits_per_pixel, plain->bits_per_pixel);
    EXPECT_EQ(shared->byte_order, plain->byte_order);
    int mismatches = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (XGetPixel(shared, x, y) != XGetPixel(plain, x, y)) mismatches++;
    EXPECT_EQ(mismatches, 0);
    XDestroyImage(plain);
    XDestroyImage(shared);  // a plain image: its pixels are its own
    EXPECT_EQ(first_error().error_code, 0);
    XFreePixmap(dpy, pixmap);
}

// A client that draws soft shapes over its own connection, then ends one way or another.
TEST(ShmSegments, NoSegmentOutlivesTheProcess) {
    if (!server_has_shm()) GTEST_SKIP() << "the X servers of this run have no MIT-SHM";
    enum class End { CloseDisplay, Sigterm, ServerLost };
    for (End end : {End::CloseDisplay, End::Sigterm, End::ServerLost}) {
        XvfbServer server;
        std::string error;
        ASSERT_TRUE(server.start(error)) << error;
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            Display* d = XOpenDisplay(server.display_name.c_str());
            if (!d) _exit(10);
            install_x_error_handler();
            // Ends as Xlib's own handler would, but without the exit handlers of this test
            // process (one of them would stop the other tests' server).
            XSetIOErrorHandler([](Display*) -> int { _exit(1); });
            use_dark_rounding();
            const int screen = DefaultScreen(d);
            Window win = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, 300, 200, 0, 0, 0);
            XSelectInput(d, win, StructureNotifyMask);
            XMapWindow(d, win);
            XEvent ev;
            do XWindowEvent(d, win, StructureNotifyMask, &ev);
            while (ev.type != MapNotify);
            GC g = DefaultGC(d, screen);
            draw_soft_shape(d, win, g, 20, 20, 200, 150, 10, top, bottom, edge, 0.5, nullptr);
            XSync(d, False);
            // one segment, in use by both sides and already marked for removal
            const std::vector<Segment> mine = segments_of(getpid());
            char verdict = mine.size() == 1 && (mine[0].mode & 01000) && mine[0].attached == 2 &&
                                   ipcs_segments_of(getpid()).size() == 1
                               ? 'y'
                               : 'n';
            if (end == End::CloseDisplay) {
                XCloseDisplay(d);
                if (!segments_of(getpid()).empty()) verdict = 'n';
            }
            if (write(ready[1], &verdict, 1) != 1) _exit(11);
            if (end == End::CloseDisplay) _exit(0);
            for (;;) XNextEvent(d, &ev);  // until a signal, or the server goes
        }
        close(ready[1]);
        char verdict = 0;
        ASSERT_EQ(read(ready[0], &verdict, 1), 1);
        close(ready[0]);
        EXPECT_EQ(verdict, 'y') << static_cast<int>(end);
        if (end == End::Sigterm) kill(child, SIGTERM);
        if (end == End::ServerLost) server.stop();
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(segments_gone(child)) << static_cast<int>(end);
    }
}
