// The GUI face is a module of its own (pagelore-gui.so), loaded only when the GUI runs, so that
// a console run never maps the X libraries.
#pragma once

// The module's one exported function: runs the GUI for this command line and returns its exit
// status (see gui_main).
extern "C" int pagelore_gui_entry(int argc, char** argv);
using GuiEntry = int (*)(int argc, char** argv);
inline constexpr const char* gui_entry_name = "pagelore_gui_entry";

// Loads the module from where the install puts it beside the program's directory, or from the
// program's own directory (a build tree), and runs it. 1, with a message, when it cannot be
// loaded.
int run_gui_module(int argc, char** argv);
