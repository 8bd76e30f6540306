// The real pagelore binary's GUI under test: started in the background with its output in
// files, found on the X server by its title, driven through XTest and closed the way a
// window manager closes it.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct GuiProcess {
    pid_t pid = -1;
    std::string out_path, err_path;
    // Standard output a pipe whose reader has gone, instead of the file at out_path.
    bool stdout_to_closed_pipe = false;

    // Runs pagelore with args and DISPLAY=display_name plus env ("NAME=value"); stdout and
    // stderr go to files in dir.
    bool start(const std::vector<std::string>& args, const std::string& display_name,
               const std::string& dir, const std::vector<std::string>& env = {});
    std::string out() const;
    std::string err() const;
    bool running();
    // Exit status (128 + signal when killed); -1 after timeout seconds, the process then killed.
    int wait(double timeout);
    ~GuiProcess();
};

// Polls until done() or timeout seconds passed.
bool wait_until(const std::function<bool()>& done, double timeout);

// The viewable window titled "pagelore - larchpane" anywhere in the tree (a window manager
// may have reparented it); 0 after timeout.
Window find_gui_window(Display* dpy, double timeout);

// Until the last-line label's strip shows more than one colour: the launch frame is on screen.
bool wait_painted(Display* dpy, Window window, double timeout);

// Pixels of a rectangle of the window, as the server shows them now.
std::vector<uint32_t> grab_pixels(Display* dpy, Window window, int x, int y, int width, int height);

// Real input through the server: pointer moved to window (x, y), button pressed and released.
void click(Display* dpy, Window window, int x, int y, int button = 1);
// Presses and releases the key of keysym; the pointer decides which window has the focus.
void press_key(Display* dpy, unsigned long keysym);
// press_key for every character of text (digits and letters).
void type_text(Display* dpy, const std::string& text);

// A ClientMessage of type WM_PROTOCOLS whose first data word is first_word.
void send_protocol_message(Display* dpy, Window window, Atom first_word);

// Occurrences of needle in text.
int count_of(const std::string& text, const std::string& needle);
