/*
 * Turns pointer and key events into clicks and paints the button. A press arms the button through
 * pressed, and the release that follows disarms it and may call on_clicked; keys call it directly
 * without touching pressed. The handlers return whether they consumed the event and do not
 * repaint.
 */
#include "toolkit/widgets/button.h"

#include <X11/keysym.h>

#include <algorithm>

#include "toolkit/render/shapes.h"
#include "toolkit/render/text.h"

Button* button_new(const char* text, int x, int width) {
    Button* button = new Button;
    widget_attach(*button, "GtkButton", "Button", x, 82, x + width, 116);
    button->text = text;
    return button;
}

bool Button::on_press(int x, int y, int button) {
    if (!visible) return false;
    if (!widget_hit(*this, x, y)) return false;
    if (!sensitive || button != 1) return false;
    has_focus = true;
    pressed = true;
    return true;
}

bool Button::on_release(int x, int y, int button) {
    // A release with no press before it here is not consumed, so dragging onto the button cannot
    // click it.
    if (!pressed || button != 1) return false;
    // Cleared before the callback, which therefore sees the button already up.
    pressed = false;
    if (!visible) return true;
    // released off the button: the press is cancelled
    if (!widget_hit(*this, x, y)) return true;
    if (on_clicked) on_clicked();
    return true;
}

bool Button::on_key(int keysym) {
    if (!has_focus || !sensitive) return false;
    if (keysym != XK_Return && keysym != XK_space) return false;
    if (on_clicked) on_clicked();
    return true;
}

void Button::paint() {
    if (!visible) return;
    Style style = widget_paint_style(*this, insensitive_rgb);
    // style is a local copy, so the swap lasts for this paint only.
    if (pressed) {
        std::swap(style.bg, style.bg_active);
        style.bg_rgb = style.bg_active_rgb;
    }
    draw_button_face(display, window, gc, style, x1, y1, x2, y2);

    if (is_default) {
        // X takes sizes as unsigned, so a narrow box must give 0 and not a negative number. A box
        // 100 wide gives 98, from x1 + 1 to x2 - 1.
        int w = x2 - x1 > 2 ? x2 - x1 - 2 : 0;
        int h = y2 - y1 > 2 ? y2 - y1 - 2 : 0;
        XSetForeground(display, gc, style.border);
        XDrawRectangle(display, window, gc, x1 + 1, y1 + 1, w, h);
    }
    draw_button_label(display, window, gc, style, x1, y1, x2, y2, text);

    // focus outline; a box too small for it gets a zero-sized one rather than a wrapped size
    if (has_focus) {
        XSetForeground(display, gc, style.border);
        XDrawRectangle(display, window, gc, x1 + 3, y1 + 3, std::max(0, x2 - x1 - 6),
                       std::max(0, y2 - y1 - 6));
    }
    XFlush(display);
}
