#include "app/gui_events.h"

#include <X11/Xutil.h>

#include "app/frame_request.h"
#include "app/gui_context.h"
#include "app/gui_frame.h"
#include "toolkit/render/frame.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/check_button.h"
#include "toolkit/widgets/entry.h"
#include "toolkit/widgets/text_view.h"

// Entry, the three buttons, the check box, the text view: each takes keys only with focus.
static bool offer_key(XKeyEvent& event) {
    char typed[32];
    KeySym keysym = 0;
    int count = XLookupString(&event, typed, 31, &keysym, nullptr);
    typed[count > 0 ? count : 0] = '\0';
    const int key = static_cast<int>(keysym);
    return top_entry->on_key(key, typed) || scan_button->on_key(key) ||
           selftest_button->on_key(key) || example_button->on_key(key) ||
           trend_check->on_key(key) || results_view->on_key(key, typed);
}

static bool offer_press(const XButtonEvent& event) {
    const int x = event.x, y = event.y, button = static_cast<int>(event.button);
    return scan_button->on_press(x, y, button) || selftest_button->on_press(x, y, button) ||
           example_button->on_press(x, y, button) || trend_check->on_press(x, y, button) ||
           results_view->on_press(x, y, button) || top_entry->on_press(x, y, button);
}

static bool offer_release(const XButtonEvent& event) {
    const int x = event.x, y = event.y, button = static_cast<int>(event.button);
    if (scan_button->on_release(x, y, button) || selftest_button->on_release(x, y, button) ||
        example_button->on_release(x, y, button))
        return true;
    // A pressed check box owns the release; another button than 1 leaves it pressed.
    if (trend_check->pressed) return trend_check->on_release(x, y, button);
    return top_entry->on_release(button);
}

bool handle_event(XEvent& event) {
    bool repaint = false;  // a widget took the event, or an Expose needs a full frame
    switch (event.type) {
    case KeyPress:
        repaint = offer_key(event.xkey);
        break;
    case ButtonPress:
        repaint = offer_press(event.xbutton);
        break;
    case ButtonRelease:
        repaint = offer_release(event.xbutton);
        break;
    case MotionNotify:
        repaint = top_entry->on_motion(event.xmotion.x);
        break;
    case Expose: {
        const XExposeEvent& e = event.xexpose;
        repaint = !handle_expose(display, main_window, e.x, e.y, e.width, e.height);
        break;
    }
    case ClientMessage:
        // The sampler's request for the screenshot's frame paints into a pixmap, not here.
        if (serve_frame_request(event.xclient)) break;
        // Only the first data word is compared, as window managers fill it.
        if (static_cast<Atom>(event.xclient.data.l[0]) == wm_delete_window) return false;
        break;
    case DestroyNotify:
        // Destroyed by another client (xdotool windowclose): ends the run as a close does.
        if (event.xdestroywindow.window == main_window) return false;
        break;
    default:
        break;
    }
    if (repaint) paint_frame();
    return true;
}
