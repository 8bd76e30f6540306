/*
 * Ties a test to the shared X server, launches the GUI on it and checks the log a run leaves.
 * SetUp opens the connection that start_gui and close_gui then use, and TearDown closes it. A
 * window returned by start_gui has been seen painted, while 0 means the process, the window or its
 * first frame did not come in time.
 */
#include "tests/gui/gui_fixture.h"

#include <algorithm>
#include <regex>
#include <sstream>

#include "tests/support/expected_text.h"
#include "tests/support/xvfb.h"

const char* const example_report = expected_example_report;

void GuiTest::SetUp() {
    std::string error;
    XvfbServer* server = shared_xvfb(error);
    if (!server) GTEST_SKIP() << error;
    display_name = server->display_name;
    dpy = XOpenDisplay(display_name.c_str());
    ASSERT_NE(dpy, nullptr);
}

void GuiTest::TearDown() {
    // Still null when SetUp skipped or could not open the display, as TearDown runs in those cases
    // too.
    if (dpy) XCloseDisplay(dpy);
}

Window GuiTest::start_gui(GuiProcess& gui, const std::vector<std::string>& args,
                          const std::vector<std::string>& env) {
    if (!gui.start(args, display_name, dir.path, env)) return 0;
    Window window = find_gui_window(dpy, 10);
    if (window && !wait_painted(dpy, window, 10)) window = 0;
    // The sampler takes its first sample as it starts; a run ended before it got the CPU
    // would log none, so a logging run is ended only once that row is there.
    auto logging = std::find(args.begin(), args.end(), "--logging");
    if (window && logging != args.end() && logging + 1 != args.end()) {
        const std::string log = *(logging + 1);
        wait_until(
            [&] {
                const std::string text = read_text_file(log);
                // The first newline ends the header and the second a whole sample row, so a
                // half-written row does not count.
                return std::count(text.begin(), text.end(), '\n') >= 2;
            },
            10);
    }
    return window;
}

int GuiTest::close_gui(GuiProcess& gui, Window window) {
    send_protocol_message(dpy, window, XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    return gui.wait(10);
}

void expect_log_of_one_run(const std::string& path) {
    static const std::regex sample(
        R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ,pagelore,sample,-?\d+,-?\d+,-?\d+)");
    static const std::regex shutdown(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ,pagelore,shutdown,,,)");
    std::vector<std::string> lines;
    std::istringstream in(read_text_file(path));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 3u) << read_text_file(path);
    EXPECT_EQ(lines.front(), "timestamp,app,event,mem_available_kb,mem_free_kb,swap_free_kb");
    // Stops short of the last line, which must be the shutdown row; an earlier shutdown row fails
    // the sample pattern.
    for (size_t i = 1; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], sample)) << lines[i];
    EXPECT_TRUE(std::regex_match(lines.back(), shutdown)) << lines.back();
}
