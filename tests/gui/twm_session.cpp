#include "tests/gui/twm_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "tests/gui/gui_session.h"

bool TwmSession::start(Display* dpy, const std::string& display_name, const std::string& dir) {
    const std::string config = dir + "/twmrc";
    std::ofstream(config) << "RandomPlacement\nUsePPosition \"on\"\nNoGrabServer\n"
                             "TitleFont \"fixed\"\nResizeFont \"fixed\"\nMenuFont \"fixed\"\n"
                             "IconFont \"fixed\"\nIconManagerFont \"fixed\"\n";
    pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // gone with the test, even a killed one
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 1);
        dup2(devnull, 2);
        setenv("LC_ALL", "C", 1);
        execlp("twm", "twm", "-display", display_name.c_str(), "-f", config.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid < 0) return false;
    bool redirecting = wait_until(
        [&] {
            XWindowAttributes attrs;
            return XGetWindowAttributes(dpy, DefaultRootWindow(dpy), &attrs) &&
                   (attrs.all_event_masks & SubstructureRedirectMask);
        },
        10);
    if (!redirecting) return false;
    // It redirects early in its start-up and may still grab the server after that; once it
    // has framed a window that stays, it is idle.
    Window probe = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 50, 50, 0, 0, 0);
    XMapWindow(dpy, probe);
    bool framed = wait_until(
        [&] {
            Window root, parent, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(dpy, probe, &root, &parent, &children, &count)) return false;
            if (children) XFree(children);
            return parent != root;
        },
        10);
    XSync(dpy, False);
    return framed;
}

// SIGKILL: twm may miss a SIGTERM that comes while it waits for events (it only looks at the
// request on its next event), and a test may have left it stopped.
TwmSession::~TwmSession() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}
