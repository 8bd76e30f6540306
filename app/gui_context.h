// The GUI context: the one X connection, the window and the ten widgets, set once as the GUI
// starts (start_gui and build_gui) and read by the frame painter and the event dispatch.
#pragma once

#include <X11/Xlib.h>

struct StyleRegistry;
struct Label;
struct Entry;
struct Button;
struct CheckButton;
struct TextView;

extern Display* display;
extern Window main_window;
extern GC default_gc;
extern StyleRegistry* style_registry;
extern Atom wm_delete_window;

extern Label* top_n_label;
extern Label* subtitle_label;
extern Entry* top_entry;
extern Button* scan_button;
extern Button* selftest_button;
extern Button* example_button;
extern CheckButton* trend_check;
extern Label* status_label;
extern TextView* results_view;
extern Label* last_line_label;
