// The GUI face: opens the window and runs the event loop until it is closed.
#pragma once

// Exit status of the GUI run: 0 closed, 1 no display, 2 the CSV log cannot be opened.
int gui_main();
