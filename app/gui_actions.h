// The swap monitor's GUI face: the actions behind the buttons and the entry, and how a
// RunResult becomes widget texts that the toolkit's core fonts can draw.
#pragma once

#include <string>

#include "console/console.h"

struct Entry;
struct CheckButton;
struct TextView;
struct Label;

// The five widgets the actions read and fill; set by the GUI once its widgets exist.
struct GuiActionWidgets {
    Entry* top_entry = nullptr;          // wanted number of rows, empty = 10
    CheckButton* trend_check = nullptr;  // ticked: the scan runs with --trend
    TextView* results_view = nullptr;    // the whole result
    Label* status_label = nullptr;       // "scan: rc 0" and the like
    Label* last_line_label = nullptr;    // last line of the result
};
extern GuiActionWidgets gui_action_widgets;

// The trees a scan reads: /proc and /sys/fs/cgroup (tests point them at a fixture table).
extern HostRoots gui_scan_roots;

// Scans with the entry's row count (its leading number, 0 without one; outside 0..100 refused;
// empty means the console's default) and the trend box; shows it.
void gui_scan();
// Runs the console selftest and shows it.
void gui_selftest();
// Shows the fixed example data with status unchanged in the status label; echoes it on stdout.
void show_example_data(const std::string& status);
// Echoes result on the terminal and shows it: output and messages in the text view, the
// sanitized status, and the last message (or the last output line) below the view.
void show_result(const RunResult& result, const std::string& status);
// The last line of the sanitized output, cut to 110 bytes, into the last-line label.
void show_last_line(const RunResult& result);

// Printable ASCII, tabs and newlines only: the trend arrows become '^' and 'v', terminal
// escape sequences are dropped, every other byte becomes '?'.
std::string sanitize_for_display(const std::string& text);
// The line holding the last byte that is not a newline (empty when there is none), cut to
// its first 110 bytes.
std::string last_display_line(const std::string& text);
