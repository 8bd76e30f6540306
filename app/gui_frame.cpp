#include "app/gui_frame.h"

#include <vector>

#include "app/gui_context.h"
#include "app/gui_window.h"
#include "toolkit/render/frame.h"
#include "toolkit/render/x_errors.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/check_button.h"
#include "toolkit/widgets/entry.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/text_view.h"

static std::vector<FrameStep> frame_steps() {
    // The buttons' shadows reach into the status strip, the text view's into the last-line
    // strip: each strip is cleared just before its label.
    return {
        {[] { top_n_label->paint(); }},     {[] { subtitle_label->paint(); }},
        {[] { top_entry->paint(); }},       {[] { scan_button->paint(); }},
        {[] { selftest_button->paint(); }}, {[] { example_button->paint(); }},
        {[] { trend_check->paint(); }},     {nullptr, 20, 124, 720, 22},
        {[] { status_label->paint(); }},    {[] { results_view->paint(); }},
        {nullptr, 20, 520, 720, 22},        {[] { last_line_label->paint(); }},
    };
}

void paint_frame() { render_frame(display, main_window, frame_steps()); }

// A width x height pixmap of the window's depth; 0 with error set when the server refuses it.
static Pixmap make_frame_pixmap(int width, int height, int depth, std::string& error) {
    const XRequestMark create = mark_x_requests(display);
    Pixmap pixmap = XCreatePixmap(display, main_window, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), static_cast<unsigned>(depth));
    XSync(display, False);
    XErrorRecord refused;
    if (!x_error_since(create, refused)) return pixmap;
    error = "cannot make a " + std::to_string(width) + "x" + std::to_string(height) +
            " pixmap for the screenshot: " + x_error_text(display, refused);
    return 0;
}

// The frame over the window's background in pixmap. Every widget draws into its own window
// field: they all point at the pixmap for this one frame.
static void paint_frame_into(Pixmap pixmap, int width, int height) {
    Widget* const widgets[] = {top_n_label,     subtitle_label, top_entry,   scan_button,
                               selftest_button, example_button, trend_check, status_label,
                               results_view,    last_line_label};
    for (Widget* w : widgets) w->window = pixmap;
    const unsigned long background = window_background(display, DefaultScreen(display));
    auto clear = [&](int x, int y, int w, int h) {
        XSetForeground(display, default_gc, background);
        XFillRectangle(display, pixmap, default_gc, x, y, static_cast<unsigned>(w),
                       static_cast<unsigned>(h));
    };
    clear(0, 0, width, height);
    paint_steps(frame_steps(), clear);
    for (Widget* w : widgets) w->window = main_window;
}

Pixmap paint_frame_pixmap(int& width, int& height, std::string& error) {
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(display, main_window, &attrs)) {
        error = "cannot read the size of the window for the screenshot";
        return 0;
    }
    width = attrs.width;
    height = attrs.height;
    Pixmap pixmap = make_frame_pixmap(width, height, attrs.depth, error);
    if (!pixmap) return 0;
    const XRequestMark frame = mark_x_requests(display);
    paint_frame_into(pixmap, width, height);
    XSync(display, False);
    XErrorRecord failed;
    if (!x_error_since(frame, failed)) return pixmap;
    XFreePixmap(display, pixmap);
    error = "cannot paint the screenshot's frame: " + x_error_text(display, failed);
    return 0;
}
