// The GUI face is a module of its own (pagelore-gui.so), loaded only when the GUI runs, so that
// a console run never maps the X libraries.
#pragma once

// The module's one exported function: runs the GUI for this command line and returns its exit
// status (see gui_main).
extern "C" int pagelore_gui_entry(int argc, char** argv);
using GuiEntry = int (*)(int argc, char** argv);
inline constexpr const char* gui_entry_name = "pagelore_gui_entry";

// The GNU build id of the module built with this program, written by the build once the
// module is linked (gui_module_build_id.cmake).
extern const char gui_module_build_id[];

// Loads the module and runs it. It is looked for beside the program (a build tree), then where
// the install puts it relative to the program, then in the library directory the build was
// configured for; the first of these that holds the whole module of this build is the one.
// 1, with a message, when none does (what was refused first, or where it was looked for when
// nothing was there), or when it cannot be loaded.
int run_gui_module(int argc, char** argv);
