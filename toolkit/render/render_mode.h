// How an exposed window is restored: repaint everything, or copy back from the snapshot.
#pragma once

enum class RenderMode : int { Immediate = 0, Dirty = 1, Retained = 2 };

// The process-wide mode, initialised on first use from BRAMBLE_RENDER_MODE
// (unset or unknown: Retained). Assign through the reference to change it.
RenderMode& render_mode();
