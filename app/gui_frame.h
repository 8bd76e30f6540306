// One frame of the GUI window: every widget in its fixed order, with the two label strips
// cleared of the drop shadows above them.
#pragma once

// render_frame on the GUI context's window.
void paint_frame();
