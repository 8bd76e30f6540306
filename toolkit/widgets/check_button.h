// A check box with a caption: a 15 x 15 box with a tick (active) or a dash (inconsistent),
// toggled by a click or, once focused, by Return / space.
#pragma once

#include <functional>

#include "toolkit/widgets/widget.h"

struct CheckButton : Widget {
    bool pressed = false;  // button 1 went down here and has not been released yet
    bool active = true;
    bool inconsistent = false;   // dash instead of the tick; any toggle clears it
    int indicator_on_right = 0;  // 1: box at the right end, caption at the left
    Rgb insensitive_rgb{140, 140, 140};
    Rgb box_rgb;
    std::function<void()> on_clicked;      // after every toggle made by the user
    std::function<void(bool)> on_toggled;  // whenever the state changes, with the new state

    // Programmatic change: on_toggled only on a real change, never on_clicked.
    void set_active(bool state);
    // False when not visible; else the shared rounded hit test of the box.
    bool hit_test(int x, int y) const;
    bool on_press(int x, int y, int button);
    // Meant for a release while pressed; a release of another button is dropped (false).
    bool on_release(int x, int y, int button);
    bool on_key(int keysym);
    void paint();

  private:
    // paint steps; (left, top) is the box's corner
    void paint_box(const Style& style, int left, int top);
    void paint_mark(const Style& style, int left, int top);
    void paint_caption(const Style& style, int x);
};

// A check button in the box (x1, y1) to (x2, y2), captioned "Check me" until text is set.
CheckButton* check_button_new(int x1, int y1, int x2, int y2);
