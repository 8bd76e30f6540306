// A test's connection to the shared private X server, a scratch directory, and the checks
// every GUI run shares.
#pragma once

#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <string>

#include "tests/gui/gui_session.h"
#include "tests/gui/png_file.h"

class GuiTest : public testing::Test {
  protected:
    TempDir dir;
    std::string display_name;
    Display* dpy = nullptr;

    void SetUp() override;
    void TearDown() override;
    // Starts the GUI with args on the shared server and waits for its painted window.
    Window start_gui(GuiProcess& gui, const std::vector<std::string>& args,
                     const std::vector<std::string>& env = {});
    // WM_DELETE_WINDOW, then the exit status.
    int close_gui(GuiProcess& gui, Window window);
};

// The CSV log of one GUI run: the header, sample rows, then exactly one shutdown row.
void expect_log_of_one_run(const std::string& path);

// The launch report, as the GUI prints it once on stdout.
extern const char* const example_report;
