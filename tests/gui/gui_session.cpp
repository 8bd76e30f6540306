/*
 * Starts the GUI binary as a child process and drives it through Xlib and XTest. A test launches
 * it with GuiProcess::start, finds its window by title, waits for paint, sends clicks, keys or
 * protocol messages, and at the end reaps it with wait. Progress is seen by polling: wait_until
 * retries a condition every 10 ms, be it about the output files, the child's status or pixels read
 * from the server. The process methods share pid, which goes back to -1 once wait is through.
 */
#include "tests/gui/gui_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"
#include "toolkit/render/x_errors.h"

// True means only that the fork worked. A binary that cannot be executed shows up later, as exit
// status 127 from wait().
bool GuiProcess::start(const std::vector<std::string>& args, const std::string& display_name,
                       const std::string& dir, const std::vector<std::string>& env) {
    out_path = dir + "/gui.out";
    err_path = dir + "/gui.err";
    const std::string binary = pagelore_binary();
    pid = fork();
    if (pid == 0) {
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int ends[2];
        // Made after the fork, so the child holds the sole read end; closing it leaves a pipe
        // without a reader, and writes to stdout fail as broken.
        if (stdout_to_closed_pipe && pipe(ends) == 0) {
            close(ends[0]);
            out = ends[1];
        }
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        setenv("DISPLAY", display_name.c_str(), 1);
        for (const std::string& kv : env) {
            // Split at the first '=' only, so "A=b=c" sets A to "b=c".
            size_t eq = kv.find('=');
            setenv(kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str(), 1);
        }
        std::vector<char*> argv{const_cast<char*>(binary.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // _exit, not exit: the child must not run the test program's exit handlers or flush stdio
        // buffers copied from it.
        _exit(127);
    }
    return pid > 0;
}

std::string GuiProcess::out() const { return read_text_file(out_path); }
std::string GuiProcess::err() const { return read_text_file(err_path); }

bool GuiProcess::running() {
    if (pid <= 0) return false;
    // Zeroed because waitid also returns 0 when the child has not ended; si_pid still being 0 is
    // what tells the two apart.
    siginfo_t info{};
    // WNOWAIT: look without reaping, so wait() still gets the status.
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

int GuiProcess::wait(double timeout) {
    int status = 0;
    // waitpid gives 0 while the child runs; its pid or an error ends the polling.
    bool done = wait_until([&] { return waitpid(pid, &status, WNOHANG) != 0; }, timeout);
    if (!done) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    // Marks the child as reaped, so running() answers false and the destructor does not wait
    // again.
    pid = -1;
    if (!done) return -1;
    // A child ended by SIGTERM (15) gives 143, which cannot be mistaken for a clean 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

GuiProcess::~GuiProcess() {
    // A test that returns early leaves no process behind: a child that has ended is reaped, one
    // still running is killed almost at once.
    if (pid > 0) wait(0);
}

bool wait_until(const std::function<bool()>& done, double timeout) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // Checked before the clock, so even a timeout of 0 gets one look.
        if (done()) return true;
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >
            timeout)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

static bool is_gui_window(Display* dpy, Window w) {
    char* name = nullptr;
    bool match =
        XFetchName(dpy, w, &name) && name && std::strcmp(name, "pagelore - larchpane") == 0;
    if (name) XFree(name);
    if (!match) return false;
    XWindowAttributes attrs;
    return XGetWindowAttributes(dpy, w, &attrs) && attrs.map_state == IsViewable;
}

// Depth first, the window before its children. A window that cannot be listed counts as no match,
// and find_gui_window walks the tree afresh on its next poll.
static Window search_tree(Display* dpy, Window w) {
    if (is_gui_window(dpy, w)) return w;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) found = search_tree(dpy, children[i]);
    if (children) XFree(children);
    return found;
}

Window find_gui_window(Display* dpy, double timeout) {
    // A window manager creates and destroys frames while the tree is walked: a window that
    // vanished between the listing and the query is no reason to end the test. The program's
    // own handler records such errors, as it does for the capture code this binary runs.
    install_x_error_handler();
    Window found = 0;
    wait_until([&] { return (found = search_tree(dpy, DefaultRootWindow(dpy))) != 0; }, timeout);
    return found;
}

std::vector<uint32_t> grab_pixels(Display* dpy, Window window, int x, int y, int width,
                                  int height) {
    std::vector<uint32_t> pixels;
    XSync(dpy, False);
    XImage* image = XGetImage(dpy, window, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    // An empty result means the read failed, for example because the rectangle reaches outside the
    // window; wait_painted then sees no colours and polls on.
    if (!image) return pixels;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            pixels.push_back(static_cast<uint32_t>(XGetPixel(image, i, j)));
    XDestroyImage(image);
    return pixels;
}

bool wait_painted(Display* dpy, Window window, double timeout) {
    return wait_until(
        [&] {
            std::vector<uint32_t> strip = grab_pixels(dpy, window, 20, 520, 720, 22);
            return std::set<uint32_t>(strip.begin(), strip.end()).size() > 1;
        },
        timeout);
}

void click(Display* dpy, Window window, int x, int y, int button) {
    int root_x = 0, root_y = 0;
    Window child;
    // XTest moves the pointer in root coordinates, so the window's own are translated at each
    // click, wherever the window now lies.
    XTranslateCoordinates(dpy, window, DefaultRootWindow(dpy), x, y, &root_x, &root_y, &child);
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), root_x, root_y, CurrentTime);
    XTestFakeButtonEvent(dpy, static_cast<unsigned>(button), True, CurrentTime);
    XTestFakeButtonEvent(dpy, static_cast<unsigned>(button), False, CurrentTime);
    XSync(dpy, False);
}

void press_key(Display* dpy, unsigned long keysym) {
    KeyCode code = XKeysymToKeycode(dpy, keysym);
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    XSync(dpy, False);
}

void type_text(Display* dpy, const std::string& text) {
    // Digits and letters are their own keysym names, which is why one character can be looked up
    // directly; punctuation goes by names such as "period".
    for (char c : text) press_key(dpy, XStringToKeysym(std::string(1, c).c_str()));
}

void send_protocol_message(Display* dpy, Window window, Atom first_word) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(first_word);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers to the client that created the window, whatever
    // events it selected.
    XSendEvent(dpy, window, False, NoEventMask, &event);
    XSync(dpy, False);
}

int count_of(const std::string& text, const std::string& needle) {
    int n = 0;
    // Goes on after the whole match, so "aa" is found once in "aaa"; needle must not be empty, or
    // the search would not advance.
    for (size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size()))
        ++n;
    return n;
}
