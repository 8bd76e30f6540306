// The real binary's window as a window manager and a desktop read it: class, size hints,
// client machine and process id, on the private X server.
#include "tests/gui/gui_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <limits.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using WindowHints = GuiTest;

// The hints sit on the client's own window, which a window manager may have reparented.
TEST_F(WindowHints, ClassSizeHintsMachineAndPidReadBack) {
    const int screen_width = DisplayWidth(dpy, DefaultScreen(dpy));
    const int screen_height = DisplayHeight(dpy, DefaultScreen(dpy));
    struct Case {
        std::vector<std::string> args;
        int x, y, width, height;
    };
    // Expected position and size for each set of options. Both spellings of --geometry must work
    // and change only the size, so x and y stay at 20. Full screen starts at 0, 0 and is two
    // pixels short each way: a 1280 x 800 screen gives 1278 x 798.
    const std::vector<Case> cases = {
        {{}, 20, 20, 760, 560},
        {{"--geometry", "900x600"}, 20, 20, 900, 600},
        {{"--geometry=1000x700"}, 20, 20, 1000, 700},
        {{"--fullscreen"}, 0, 0, screen_width - 2, screen_height - 2},
    };
    // Zero-filled, with the last byte kept from gethostname, so the name is terminated even at
    // full length.
    char host[HOST_NAME_MAX + 1] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("no options") : c.args[0]);
        GuiProcess gui;
        Window window = start_gui(gui, c.args);
        ASSERT_NE(window, 0u) << gui.err();

        XClassHint class_hint{};
        ASSERT_TRUE(XGetClassHint(dpy, window, &class_hint));
        EXPECT_STREQ(class_hint.res_name, "pagelore");
        EXPECT_STREQ(class_hint.res_class, "Pagelore");
        XFree(class_hint.res_name);
        XFree(class_hint.res_class);

        XSizeHints size{};
        long supplied = 0;
        ASSERT_TRUE(XGetWMNormalHints(dpy, window, &size, &supplied));
        // Masked, so further flags may be set, but these three must all be there.
        EXPECT_EQ(size.flags & (PPosition | PSize | PMinSize), PPosition | PSize | PMinSize);
        // Even a size given with --geometry is announced as the program's choice, not the user's,
        // and no maximum size is set.
        EXPECT_EQ(size.flags & (USPosition | USSize | PMaxSize), 0);
        EXPECT_EQ(size.x, c.x);
        EXPECT_EQ(size.y, c.y);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
        EXPECT_EQ(size.min_width, 200);
        EXPECT_EQ(size.min_height, 150);

        XTextProperty machine{};
        ASSERT_TRUE(XGetWMClientMachine(dpy, window, &machine));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(machine.value), machine.nitems), host);
        XFree(machine.value);

        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // A missing property also returns Success, with type None, so the type is checked before
        // data is read.
        ASSERT_EQ(XGetWindowProperty(dpy, window, XInternAtom(dpy, "_NET_WM_PID", False), 0, 1,
                                     False, XA_CARDINAL, &type, &format, &count, &after, &data),
                  Success);
        ASSERT_EQ(type, XA_CARDINAL);
        ASSERT_EQ(format, 32);
        ASSERT_EQ(count, 1u);
        // Xlib hands back format-32 items as longs, eight bytes each on 64-bit Linux, hence the
        // cast to unsigned long rather than uint32_t.
        EXPECT_EQ(*reinterpret_cast<unsigned long*>(data), static_cast<unsigned long>(gui.pid));
        XFree(data);

        EXPECT_EQ(close_gui(gui, window), 0);
    }
}

}  // namespace
