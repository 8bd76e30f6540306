// How a run of the real binary with a log ends when something outside it goes wrong: another
// client destroys its window, the reader of its output goes away, its screenshot path is a
// FIFO, or other runs start on the same new log at the same moment. Each ends with exactly
// one shutdown row of its own.
#include "tests/gui/gui_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using GuiEnd = GuiTest;

TEST_F(GuiEnd, WindowDestroyedByAnotherClientEndsTheRunAsAClose) {
    const std::string log = dir.path + "/destroyed.csv";
    GuiProcess gui;
    Window window = start_gui(gui, {"--logging", log, "--interval", "0.2"});
    ASSERT_NE(window, 0u) << gui.err();
    // What xdotool windowclose does.
    XDestroyWindow(dpy, window);
    XSync(dpy, False);
    EXPECT_EQ(gui.wait(20), 0);
    EXPECT_EQ(gui.err(), "");
    expect_log_of_one_run(log);
}

// Standard output is a pipe nobody reads any more (pagelore | head -1): the launch report
// cannot go out, and the GUI runs on until it is closed.
TEST_F(GuiEnd, ReaderOfTheOutputGoneKeepsTheGuiRunning) {
    const std::string log = dir.path + "/pipe.csv";
    GuiProcess gui;
    gui.stdout_to_closed_pipe = true;
    Window window = start_gui(gui, {"--logging", log, "--interval", "0.2"});
    ASSERT_NE(window, 0u) << "ended with " << gui.wait(0) << ": " << gui.err();
    EXPECT_EQ(close_gui(gui, window), 0);
    expect_log_of_one_run(log);
}

TEST_F(GuiEnd, ScreenshotPathThatIsAFifoIsRefused) {
    const std::string fifo = dir.path + "/shot.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // Without a reader an open for writing would wait for one; with one it would succeed.
    for (bool reader : {false, true}) {
        SCOPED_TRACE(reader ? "with a reader" : "without a reader");
        const std::string log = dir.path + "/fifo.csv";
        std::remove(log.c_str());
        int read_end = reader ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        GuiProcess gui;
        ASSERT_TRUE(gui.start({"--logging", log, "--screenshot", fifo}, display_name, dir.path));
        EXPECT_EQ(gui.wait(30), 1);
        EXPECT_EQ(gui.err(), "error: cannot write screenshot " + fifo + "\n");
        expect_log_of_one_run(log);
        if (read_end >= 0) {
            char byte;
            EXPECT_EQ(read(read_end, &byte, 1), 0) << "something was written into the FIFO";
            close(read_end);
        }
    }
}

// Three GUIs started one right after the other on a log that does not exist yet.
TEST_F(GuiEnd, GuisStartedTogetherOnANewLogWriteOneHeader) {
    const std::string log = dir.path + "/together.csv";
    GuiProcess guis[3];
    for (GuiProcess& gui : guis)
        ASSERT_TRUE(gui.start({"--logging", log, "--interval", "3600"}, display_name, dir.path));
    // Each writes its first sample at once.
    ASSERT_TRUE(wait_until([&] { return count_of(read_text_file(log), ",sample,") == 3; }, 20))
        << read_text_file(log);
    for (GuiProcess& gui : guis) kill(gui.pid, SIGTERM);
    for (GuiProcess& gui : guis) EXPECT_EQ(gui.wait(20), 0);
    const std::string content = read_text_file(log);
    const std::string header = "timestamp,app,event,mem_available_kb,mem_free_kb,swap_free_kb\n";
    EXPECT_EQ(content.rfind(header, 0), 0u) << content;
    EXPECT_EQ(count_of(content, header), 1) << content;
    EXPECT_EQ(count_of(content, ",shutdown,"), 3) << content;
    EXPECT_EQ(count_of(content, "\n"), 7) << content;
}

}  // namespace
