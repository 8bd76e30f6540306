/*
 * Holds the GUI's shared handles and widget pointers, all null or zero until start-up sets them,
 * so code that dereferences them must run afterwards.
 */
#include "app/gui_context.h"

Display* display = nullptr;
Window main_window = 0;
GC default_gc = nullptr;
StyleRegistry* style_registry = nullptr;
Atom wm_delete_window = 0;

Label* top_n_label = nullptr;
Label* subtitle_label = nullptr;
Entry* top_entry = nullptr;
Button* scan_button = nullptr;
Button* selftest_button = nullptr;
Button* example_button = nullptr;
CheckButton* trend_check = nullptr;
Label* status_label = nullptr;
TextView* results_view = nullptr;
Label* last_line_label = nullptr;
