// The real binary's screenshot holds the program's own pixels: with another window over it,
// with the window partly off the screen (also fullscreen in a window manager's frame), and on
// 16- and 8-bit screens, compared with the same window uncovered on a 24-bit screen; and an X
// error while the capture is made is told as what it is.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>

#include "app/screenshot.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/gui_session.h"
#include "tests/gui/png_file.h"
#include "tests/gui/twm_session.h"
#include "tests/support/xvfb.h"

namespace {

using Args = std::vector<std::string>;

struct Shot {
    int status = -1;
    std::string err, path;
    DecodedPng image;
    std::string decode_error;
};

// Runs pagelore with args and --screenshot on the server and waits for its end. while_up,
// when given, runs once the window is on the screen, on a connection of its own to the server
// that stays open (and keeps what it made) until the program has ended.
Shot take_shot(const std::string& display_name, const Args& args, const Args& env,
               const std::function<void(Display*, Window, GuiProcess&)>& while_up = {}) {
    TempDir dir;
    Shot shot;
    shot.path = dir.path + "/shot.png";
    Args all = args;
    all.insert(all.end(), {"--screenshot", shot.path});
    GuiProcess gui;
    if (!gui.start(all, display_name, dir.path, env)) return shot;
    Display* dpy = while_up ? XOpenDisplay(display_name.c_str()) : nullptr;
    if (dpy) {
        Window window = find_gui_window(dpy, 10);
        if (window)
            while_up(dpy, window, gui);
        else
            ADD_FAILURE() << "no window: " << gui.err();
    }
    shot.status = gui.wait(30);
    if (dpy) XCloseDisplay(dpy);
    shot.err = gui.err();
    decode_png(shot.path, shot.image, shot.decode_error);
    return shot;
}

uint32_t png_pixel(const DecodedPng& image, int x, int y) {
    const unsigned char* p = image.rgb.data() + (static_cast<size_t>(y) * image.width + x) * 3;
    return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
}

// Pixels where some channel differs by more than tolerance; the first such in reading order.
struct Difference {
    long pixels = 0;
    int x = -1, y = -1;
    uint32_t got = 0, want = 0;
};

Difference difference(const DecodedPng& got, const DecodedPng& want, int tolerance) {
    Difference d;
    for (int y = 0; y < want.height; ++y) {
        for (int x = 0; x < want.width; ++x) {
            const uint32_t g = png_pixel(got, x, y), w = png_pixel(want, x, y);
            bool off = false;
            for (int shift = 0; shift <= 16; shift += 8)
                off = off || std::abs(static_cast<int>(g >> shift & 255) -
                                      static_cast<int>(w >> shift & 255)) > tolerance;
            if (!off) continue;
            if (d.pixels++ == 0) {
                d.x = x;
                d.y = y;
                d.got = g;
                d.want = w;
            }
        }
    }
    return d;
}

void expect_same_image(const Shot& shot, const DecodedPng& want, int tolerance = 0) {
    EXPECT_EQ(shot.status, 0) << shot.err;
    EXPECT_EQ(shot.err, "screenshot written to " + shot.path + "\n");
    ASSERT_EQ(shot.decode_error, "");
    ASSERT_EQ(shot.image.width, want.width);
    ASSERT_EQ(shot.image.height, want.height);
    Difference d = difference(shot.image, want, tolerance);
    EXPECT_EQ(d.pixels, 0) << "first at " << d.x << "," << d.y << std::hex << ": 0x" << d.got
                           << " instead of 0x" << d.want;
}

// The same window fully on a 24-bit screen with nothing over it. The test's own grab of that
// window, the last one before the program ends, must equal the file: it is what the program
// painted.
const DecodedPng& reference(const Args& args, const Args& env) {
    static std::map<Args, DecodedPng> done;
    Args key = args;
    key.insert(key.end(), env.begin(), env.end());
    auto found = done.find(key);
    if (found != done.end()) return found->second;

    static const DecodedPng none;
    std::string error;
    XvfbServer* server = shared_xvfb(error);
    if (!server) {
        ADD_FAILURE() << error;
        return none;
    }
    std::vector<uint32_t> on_screen;
    int width = 0, height = 0;
    Shot shot = take_shot(
        server->display_name, args, env, [&](Display* dpy, Window window, GuiProcess& gui) {
            XWindowAttributes attrs;
            if (!XGetWindowAttributes(dpy, window, &attrs)) return;
            width = attrs.width;
            height = attrs.height;
            // The launch frame may be repainted once the window is shown: the last grab
            // before the program ends is the window as it stays.
            const size_t size = static_cast<size_t>(width) * height;
            wait_until(
                [&] {
                    std::vector<uint32_t> grab = grab_pixels(dpy, window, 0, 0, width, height);
                    if (grab.size() == size) on_screen.swap(grab);
                    return !gui.running();
                },
                30);
        });
    EXPECT_EQ(shot.status, 0) << shot.err;
    EXPECT_EQ(shot.decode_error, "");
    EXPECT_EQ(shot.image.width, width);
    EXPECT_EQ(shot.image.height, height);
    if (shot.image.width != width || shot.image.height != height ||
        on_screen.size() != static_cast<size_t>(width) * height)
        return none;
    long differ = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            differ += png_pixel(shot.image, x, y) != (on_screen[y * width + x] & 0xffffff);
    EXPECT_EQ(differ, 0) << "the file is not what the window shows on screen";
    return done.emplace(key, shot.image).first->second;
}

// The top-left width x height of image: what a smaller window shows, the widgets keeping
// their fixed places.
DecodedPng crop(const DecodedPng& image, int width, int height) {
    DecodedPng part;
    if (width > image.width || height > image.height) return part;
    part.width = width;
    part.height = height;
    for (int y = 0; y < height; ++y) {
        auto row = image.rgb.begin() + static_cast<long>(y) * image.width * 3;
        part.rgb.insert(part.rgb.end(), row, row + width * 3);
    }
    return part;
}

// Seconds since the process started, from /proc; -1 when that cannot be read.
double process_age(pid_t pid) {
    std::istringstream stat(read_text_file("/proc/" + std::to_string(pid) + "/stat"));
    std::string field;
    // the name in parentheses is the second field; the start time is the 22nd
    std::getline(stat, field, ')');
    for (int i = 3; i <= 22 && stat >> field;) ++i;
    std::istringstream uptime(read_text_file("/proc/uptime"));
    double up = -1;
    if (!(uptime >> up) || field.empty()) return -1;
    return up - std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

const Args themed = {"--theme", "nord"};

std::string start_private_server(XvfbServer& server, const std::string& screen) {
    std::string error;
    return server.start(error, screen) ? "" : error;
}

TEST(ScreenshotOwnPixels, AnotherWindowOverTheGuiIsNotInTheFile) {
    const DecodedPng& want = reference(themed, {});
    ASSERT_GT(want.width, 0);
    std::string error;
    XvfbServer* server = shared_xvfb(error);
    ASSERT_NE(server, nullptr) << error;
    const unsigned long cover_colour = 0xff00ff;
    Shot shot = take_shot(
        server->display_name, themed, {}, [&](Display* dpy, Window window, GuiProcess& gui) {
            // Another client's window over the middle of the GUI, mapped before the capture:
            // the program is held meanwhile, so that its two seconds cannot run out first.
            kill(gui.pid, SIGSTOP);
            ASSERT_TRUE(gui.running()) << "the capture came before the cover: " << gui.err();
            int x = 0, y = 0;
            Window child;
            XTranslateCoordinates(dpy, window, DefaultRootWindow(dpy), 100, 100, &x, &y, &child);
            XSetWindowAttributes attrs{};
            attrs.override_redirect = True;
            attrs.background_pixel = cover_colour;
            Window cover = XCreateWindow(dpy, DefaultRootWindow(dpy), x, y, 301, 201, 0,
                                         CopyFromParent, InputOutput, CopyFromParent,
                                         CWOverrideRedirect | CWBackPixel, &attrs);
            XMapRaised(dpy, cover);
            // on the screen, the cover is what shows there
            const bool shown = wait_until(
                [&] {
                    std::vector<uint32_t> p =
                        grab_pixels(dpy, DefaultRootWindow(dpy), x + 150, y + 100, 1, 1);
                    return p.size() == 1 && (p[0] & 0xffffff) == cover_colour;
                },
                10);
            kill(gui.pid, SIGCONT);
            ASSERT_TRUE(shown) << "the cover does not show over the window";
        });
    expect_same_image(shot, want);
}

TEST(ScreenshotOwnPixels, WindowPartlyOffTheScreen) {
    const DecodedPng& want = reference(themed, {});
    ASSERT_GT(want.width, 0);
    XvfbServer small;
    std::string error = start_private_server(small, "640x480x24");
    if (!error.empty()) GTEST_SKIP() << error;
    // 760 x 560 at (20, 20): right and bottom parts are off the screen
    expect_same_image(take_shot(small.display_name, themed, {}), want);
}

TEST(ScreenshotOwnPixels, FullscreenInAWindowManagersFrame) {
    const DecodedPng want = crop(reference(themed, {}), 638, 478);
    ASSERT_GT(want.width, 0);
    XvfbServer small;
    std::string error = start_private_server(small, "640x480x24");
    if (!error.empty()) GTEST_SKIP() << error;
    Display* dpy = XOpenDisplay(small.display_name.c_str());
    ASSERT_NE(dpy, nullptr);
    TempDir dir;
    TwmSession twm;
    bool framed = twm.start(dpy, small.display_name, dir.path);
    XCloseDisplay(dpy);
    ASSERT_TRUE(framed) << "twm did not start";
    // twm's title bar pushes the screen-sized window's bottom off the screen
    Args fullscreen = themed;
    fullscreen.push_back("--fullscreen");
    expect_same_image(take_shot(small.display_name, fullscreen, {}), want);
}

TEST(ScreenshotOwnPixels, ColoursAtOtherDepths) {
    // Plain shapes at every depth (soft shapes need 24 bits), in a window that fits the
    // screens, so that only the decoding of pixels differs.
    Args args = themed;
    args.insert(args.end(), {"--geometry", "700x560"});
    const Args plain = {"BRAMBLE_ROUNDED=off"};
    const DecodedPng want = crop(reference(themed, plain), 700, 560);
    ASSERT_GT(want.width, 0);
    struct Case {
        const char* screen;
        int visual_class;
        int tolerance;  // 5 or 6 bits a channel keep the top bits of the colour asked for
    };
    const Case cases[] = {
        {"760x600x16", TrueColor, 7},
        {"760x600x8", PseudoColor, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        XvfbServer server;
        std::string error = start_private_server(server, c.screen);
        if (!error.empty()) GTEST_SKIP() << error;
        Display* dpy = XOpenDisplay(server.display_name.c_str());
        ASSERT_NE(dpy, nullptr);
        EXPECT_EQ(DefaultVisual(dpy, DefaultScreen(dpy))->c_class, c.visual_class);
        XCloseDisplay(dpy);
        expect_same_image(take_shot(server.display_name, args, plain), want, c.tolerance);
    }
}

// Ten bits a channel: the soft shapes are packed through the visual's masks, so the window
// and its file show what a 24-bit screen shows, within the finer quantisation (colours the
// server allocates keep the top bits of the 16-bit values asked for).
TEST(ScreenshotOwnPixels, ThirtyBitScreenShowsTheTwentyFourBitColours) {
    const DecodedPng& want = reference(themed, {});
    ASSERT_GT(want.width, 0);
    XvfbServer server;
    std::string error = start_private_server(server, "1280x1024x30");
    if (!error.empty()) GTEST_SKIP() << error;
    Display* dpy = XOpenDisplay(server.display_name.c_str());
    ASSERT_NE(dpy, nullptr);
    const Visual* visual = DefaultVisual(dpy, DefaultScreen(dpy));
    EXPECT_EQ(DefaultDepth(dpy, DefaultScreen(dpy)), 30);
    EXPECT_EQ(visual->c_class, TrueColor);
    EXPECT_EQ(visual->red_mask, 0x3ff00000ul);
    XCloseDisplay(dpy);
    // What the window shows on the screen, read back through the masks, is the file.
    std::vector<unsigned char> on_screen;
    Shot shot = take_shot(
        server.display_name, themed, {}, [&](Display* own, Window window, GuiProcess& gui) {
            ASSERT_TRUE(wait_painted(own, window, 10));
            wait_until(
                [&] {
                    XImage* image = XGetImage(own, window, 0, 0, 760, 560, AllPlanes, ZPixmap);
                    if (image) {
                        image_to_rgb(own, image, 760, 560,
                                     pixel_format_of(own, DefaultVisual(own, DefaultScreen(own)),
                                                     DefaultColormap(own, DefaultScreen(own))),
                                     on_screen);
                        XDestroyImage(image);
                    }
                    return !gui.running();
                },
                30);
        });
    expect_same_image(shot, want, 1);
    ASSERT_EQ(on_screen.size(), shot.image.rgb.size());
    EXPECT_TRUE(on_screen == shot.image.rgb) << "the window does not show what the file holds";
}

TEST(ScreenshotCaptureError, PixmapTheServerRefusesEndsWithTheReason) {
    // A server that cannot spare 130 MB refuses a pixmap of the largest window with BadAlloc.
    XvfbServer server;
    server.data_limit = 64 << 20;
    std::string error = start_private_server(server, "640x480x24");
    if (!error.empty()) GTEST_SKIP() << error;
    Shot shot = take_shot(server.display_name, {"--geometry", "7680x4320"}, {});
    EXPECT_EQ(shot.status, 1);
    EXPECT_EQ(shot.err,
              "error: cannot make a 7680x4320 pixmap for the screenshot: BadAlloc (insufficient "
              "resources for operation)\n");
    struct stat st;
    EXPECT_NE(stat(shot.path.c_str(), &st), 0) << "a file was written";
    // The server is still there for other clients: nothing was lost but the capture.
    Display* dpy = XOpenDisplay(server.display_name.c_str());
    EXPECT_NE(dpy, nullptr);
    if (dpy) XCloseDisplay(dpy);
}

TEST(ScreenshotCaptureError, ClosedAsTheFrameIsAskedForEndsWithoutAScreenshot) {
    std::string error;
    XvfbServer* server = shared_xvfb(error);
    ASSERT_NE(server, nullptr) << error;
    TempDir dir;
    const std::string shot = dir.path + "/shot.png";
    GuiProcess gui;
    ASSERT_TRUE(gui.start({"--screenshot", shot}, server->display_name, dir.path));
    Display* dpy = XOpenDisplay(server->display_name.c_str());
    ASSERT_NE(dpy, nullptr);
    Window window = find_gui_window(dpy, 10);
    ASSERT_NE(window, 0u) << gui.err();
    // Held past its two seconds with the close already sent: on waking, the sampler asks for
    // the frame while the event loop reads the close.
    kill(gui.pid, SIGSTOP);
    const double age = process_age(gui.pid);
    if (age < 0 || age > 1.8) {
        kill(gui.pid, SIGCONT);
        XCloseDisplay(dpy);
        GTEST_SKIP() << "the program was not held before its screenshot (age " << age << " s)";
    }
    send_protocol_message(dpy, window, XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    EXPECT_TRUE(wait_until([&] { return process_age(gui.pid) > 2.5; }, 10));
    kill(gui.pid, SIGCONT);
    EXPECT_EQ(gui.wait(20), 0);
    EXPECT_EQ(gui.err(), "");
    EXPECT_FALSE(path_exists(shot));
    XCloseDisplay(dpy);
}

// The server stops answering just before the program asks for the screenshot's frame: the
// frame never comes, and a stop request must end the run at once with its log's last row,
// not after the wait for the frame gives up.
TEST(ScreenshotCaptureError, StopRequestWhileTheFrameIsAwaitedEndsTheRunAtOnce) {
    XvfbServer server;
    std::string error = start_private_server(server, "800x600x24");
    if (!error.empty()) GTEST_SKIP() << error;
    TempDir dir;
    const std::string shot = dir.path + "/shot.png", log = dir.path + "/stopped.csv";
    GuiProcess gui;
    ASSERT_TRUE(gui.start({"--logging", log, "--screenshot", shot}, server.display_name, dir.path));
    Display* dpy = XOpenDisplay(server.display_name.c_str());
    ASSERT_NE(dpy, nullptr);
    Window window = find_gui_window(dpy, 10);
    ASSERT_NE(window, 0u) << gui.err();
    XCloseDisplay(dpy);
    kill(gui.pid, SIGSTOP);
    const double age = process_age(gui.pid);
    if (age < 0 || age > 1.8) {
        kill(gui.pid, SIGCONT);
        GTEST_SKIP() << "the program was not held before its screenshot (age " << age << " s)";
    }
    kill(server.pid, SIGSTOP);
    kill(gui.pid, SIGCONT);
    // Well past its two seconds: the request for the frame is out, and nothing answers it.
    EXPECT_TRUE(wait_until([&] { return process_age(gui.pid) > 3.0; }, 10));
    kill(gui.pid, SIGTERM);
    const int status = gui.wait(60);
    kill(server.pid, SIGCONT);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(gui.err(), "");
    EXPECT_FALSE(path_exists(shot));
    expect_log_of_one_run(log);
}

}  // namespace
