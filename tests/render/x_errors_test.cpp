// X errors filed by request: two threads provoke errors at the same time, on one display they
// share (as the GUI and the sampler do) and on one each, and each finds the errors of its own
// requests only, whichever thread read them off the connection.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/xvfb.h"
#include "toolkit/render/shm_image.h"
#include "toolkit/render/x_errors.h"

namespace {

const XID no_such_resource = 0x7FFFFFF;

// rounds times, with the display locked from each mark to its request as a caller must: burst
// requests that fail with error_code, one that succeeds, each asked about after a round trip;
// with reads, also a read over a segment of its own (attach, get, detach) that must succeed
// where the server offers MIT-SHM (shm). Counts what went wrong.
int provoke_errors(Display* dpy, bool shm, int error_code, int burst, bool reads, int rounds) {
    int wrong = 0;
    const int screen = DefaultScreen(dpy);
    std::vector<XRequestMark> bad(static_cast<size_t>(burst));
    for (int round = 0; round < rounds; ++round) {
        Pixmap own = XCreatePixmap(dpy, RootWindow(dpy, screen), 16, 16,
                                   static_cast<unsigned>(DefaultDepth(dpy, screen)));
        for (XRequestMark& mark : bad) {
            XLockDisplay(dpy);
            mark = mark_x_requests(dpy);
            if (error_code == BadWindow)
                XMapWindow(dpy, no_such_resource);
            else
                XFreePixmap(dpy, no_such_resource);
            XUnlockDisplay(dpy);
        }
        if (reads) {
            // Not under XLockDisplay: libX11 1.8 takes that lock in the thread that reads an
            // error, before the handler runs, so a lock held over a round trip while another
            // thread's error comes in never ends.
            XImage* image = read_whole_shared(dpy, own, 16, 16);
            wrong += (image != nullptr) != shm;
            if (image) XDestroyImage(image);
        }
        XLockDisplay(dpy);
        const XRequestMark good = mark_x_requests(dpy);
        XFreePixmap(dpy, own);
        XUnlockDisplay(dpy);
        XSync(dpy, False);

        for (const XRequestMark& mark : bad) {
            XErrorRecord error;
            wrong += !x_request_failed(mark, &error) || error.error_code != error_code ||
                     error.serial != mark.serial;
        }
        wrong += x_request_failed(good);
    }
    return wrong;
}

TEST(XErrors, EachThreadFindsTheErrorsOfItsOwnRequests) {
    std::string why;
    XvfbServer* server = shared_xvfb(why);
    if (!server) GTEST_SKIP() << why;
    XInitThreads();
    install_x_error_handler();
    // Fewer errors in all than the latest 1024 that are kept: a thread held off the CPU must
    // still find its own, however far the other thread has run ahead meanwhile.
    const int rounds = 200, first_burst = 1, second_burst = 3;
    static_assert(rounds * (first_burst + second_burst) < 1024, "errors beyond the kept ones");
    for (bool one_display : {true, false}) {
        SCOPED_TRACE(one_display ? "one display" : "a display each");
        Display* first = XOpenDisplay(server->display_name.c_str());
        Display* second = one_display ? first : XOpenDisplay(server->display_name.c_str());
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        // libXext makes a display's record of the extension at its first use, with no lock
        // around the look-up and the addition: that first use is made here, on one thread.
        const bool shm = XShmQueryExtension(first) && XShmQueryExtension(second);
        int wrong_first = 0, wrong_second = 0;
        std::thread reader([&] {
            wrong_first = provoke_errors(first, shm, BadPixmap, first_burst, true, rounds);
        });
        std::thread other([&] {
            wrong_second = provoke_errors(second, shm, BadWindow, second_burst, false, rounds);
        });
        reader.join();
        other.join();
        EXPECT_EQ(wrong_first, 0);
        EXPECT_EQ(wrong_second, 0);
        if (second != first) XCloseDisplay(second);
        XCloseDisplay(first);
    }
}

}  // namespace
