/*
 * Keeps a two-state value with an overriding dash, changes it by mouse, key or set_active, and
 * paints it. A user toggle by either route updates the state first, then calls on_toggled, then
 * on_clicked. Painting goes from the box to the mark, the caption and the focus outline, all
 * through one GC whose line width the steps set and put back.
 */
#include "toolkit/widgets/check_button.h"

#include <X11/keysym.h>

#include "toolkit/render/shapes.h"
#include "toolkit/render/text.h"

CheckButton* check_button_new(int x1, int y1, int x2, int y2) {
    CheckButton* check = new CheckButton;
    widget_attach(*check, "GtkCheckButton", "Check me", x1, y1, x2, y2);
    check->box_rgb = theme_rgb(2, Rgb{255, 255, 255});
    return check;
}

void CheckButton::set_active(bool state) {
    // Setting the state it already has stops here, so no callback runs and a dash stays as it is.
    if (state == active) return;
    active = state;
    inconsistent = false;
    if (on_toggled) on_toggled(state);
}

bool CheckButton::hit_test(int x, int y) const { return visible && widget_hit(*this, x, y); }

bool CheckButton::on_press(int x, int y, int button) {
    if (!hit_test(x, y) || !sensitive || button != 1) return false;
    has_focus = true;
    pressed = true;
    return true;
}

bool CheckButton::on_release(int x, int y, int button) {
    if (button != 1) return false;
    pressed = false;
    // A release off the widget cancels the toggle but is still consumed.
    if (!hit_test(x, y)) return true;
    active = !active;
    inconsistent = false;
    if (on_toggled) on_toggled(active);
    if (on_clicked) on_clicked();
    return true;
}

bool CheckButton::on_key(int keysym) {
    if (!has_focus || !sensitive) return false;
    if (keysym != XK_Return && keysym != XK_space) return false;
    // The negated state always differs from the current one, so set_active cannot return early and
    // on_toggled comes before on_clicked, as with the mouse.
    set_active(!active);
    if (on_clicked) on_clicked();
    return true;
}

void CheckButton::paint() {
    if (!visible) return;
    Style style = widget_paint_style(*this, insensitive_rgb);

    // geometry
    int top = y1 + (y2 - y1 - 15) / 2;
    // The box is 15 wide. On the right it ends 2 pixels before x2; on the left it spans x1 + 2 to
    // x1 + 17, leaving 6 pixels before the caption at x1 + 23.
    int left = indicator_on_right == 1 ? x2 - 17 : x1 + 2;
    int caption_x = indicator_on_right == 1 ? x1 + 2 : x1 + 23;

    // The box is filled first because the fill would cover the mark.
    paint_box(style, left, top);
    paint_mark(style, left, top);
    paint_caption(style, caption_x);
    if (has_focus) {
        XSetForeground(display, gc, style.border);
        stroke_rounded_rect(display, window, gc, style, x1, y1, x2, y2);
    }
    XFlush(display);
}

// The soft box carries its own border, the plain one gets a square outline.
void CheckButton::paint_box(const Style& style, int left, int top) {
    XSetForeground(display, gc, widget_pixel(*this, box_rgb));
    fill_check_box(display, window, gc, style, box_rgb, true, 0.0, left, top, left + 15, top + 15,
                   true);
    XSetForeground(display, gc, style.border);
    set_line_width(*this, 1);
    // The flag is read after fill_check_box and cleared once used, so it suppresses the square
    // outline for this box only.
    if (check_box_soft) {
        check_box_soft = false;
    } else {
        XDrawRectangle(display, window, gc, left, top, 15, 15);
    }
}

// A dash while inconsistent, else a tick while active, in 2-pixel lines.
void CheckButton::paint_mark(const Style& style, int left, int top) {
    // Integer halving puts the centre at top + 7 for a top of zero or more.
    int cy = (2 * top + 15) / 2;
    if (inconsistent) {
        XSetForeground(display, gc, style.fg);
        set_line_width(*this, 2);
        XDrawLine(display, window, gc, left + 3, cy, left + 12, cy);
        set_line_width(*this, 1);
    } else if (active) {
        // With left 2 and top 7 the centre is (9, 14), and the tick runs from (4, 14) down to (8,
        // 19) and up to (14, 9).
        int mx = (2 * left + 15) / 2;
        XSetForeground(display, gc, style.fg);
        set_line_width(*this, 2);
        XDrawLine(display, window, gc, mx - 5, cy, mx - 1, cy + 5);
        XDrawLine(display, window, gc, mx - 1, cy + 5, mx + 5, cy - 5);
        // Back to 1 so that the focus outline drawn later with this GC does not come out thick.
        set_line_width(*this, 1);
    }
}

void CheckButton::paint_caption(const Style& style, int x) {
    // Without a font only the caption is missing; the box and mark are still painted.
    if (!style.font || text.empty()) return;
    XSetFont(display, gc, style.font->fid);
    XSetForeground(display, gc, style.fg);
    XDrawString(display, window, gc, x, centred_baseline(*this, style.font), text.c_str(),
                static_cast<int>(text.size()));
}
