// A private X server for tests that draw: started on a display number that it holds the X lock
// file of (/tmp/.X<n>-lock), so no other server that keeps to the locks can share it; stopped
// at exit.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

struct XvfbServer {
    pid_t pid = -1;
    pid_t owner = -1;  // the process that started it; only that one stops it
    int display = -1;
    std::string display_name;  // ":N"
    // When not 0, the server's RLIMIT_DATA in bytes: large pixmaps are refused with BadAlloc.
    size_t data_limit = 0;

    // Starts Xvfb with the given screen (WxHxD), and the options in PAGELORE_TEST_XVFB_ARGS if
    // set, and waits until it accepts clients.
    bool start(std::string& error, const std::string& screen = "1280x1024x24");
    // Stops the server; in a forked child (run_in_child) only forgets it.
    void stop();
    ~XvfbServer() { stop(); }
};

// One server per test binary, started on first use; sets DISPLAY for the process.
// Returns null (with error set) when no X server can be started here.
XvfbServer* shared_xvfb(std::string& error);
