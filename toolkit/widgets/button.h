// A push button: pressed look while button 1 is held on it, fires on release over it, or on
// Return / space once it has focus.
#pragma once

#include <functional>

#include "toolkit/widgets/widget.h"

struct Button : Widget {
    bool pressed = false;     // button 1 went down here and has not been released yet
    bool is_default = false;  // extra outline one pixel inside the box
    Rgb insensitive_rgb{140, 140, 140};
    std::function<void()> on_clicked;

    bool on_press(int x, int y, int button);
    bool on_release(int x, int y, int button);
    bool on_key(int keysym);
    void paint();
};

// A button in the box (x, 82) to (x + width, 116) captioned text.
Button* button_new(const char* text, int x, int width);
