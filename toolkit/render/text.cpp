// Cutting text to a width, and the centred caption of a button.
#include "toolkit/render/text.h"

#include "toolkit/render/geometry.h"
#include "toolkit/render/style.h"

std::string ellipsize(const Style& style, const std::string& text, int max_width) {
    if (max_width <= 0) return "";
    auto width = [&style](const std::string& s) { return text_width(style.font, s); };
    if (width(text) <= max_width) return text;
    std::string t = text;
    // With no font each byte counts as 8 pixels, so "Settings" (64) cut to 50 becomes "Set..."
    // (48). Cut to 20, where the dots alone need 24, it becomes "Se".
    if (max_width < width("...")) {
        // not even the dots fit: the longest prefix that does
        while (!t.empty() && width(t) > max_width) t.pop_back();
        return t;
    }
    while (!t.empty() && width(t + "...") > max_width) t.pop_back();
    return t + "...";
}

void draw_button_label(Display* dpy, Drawable d, GC gc, const Style& style, int x1, int y1, int x2,
                       int y2, const std::string& text) {
    if (!style.font || text.empty()) return;
    const int m = content_padding(style.font);
    const std::string s = ellipsize(style, text, (x2 - x1) - 2 * m);
    if (s.empty()) return;
    // The GC is shared by drawing calls, so font and colour are set before each caption.
    XSetFont(dpy, gc, style.font->fid);
    XSetForeground(dpy, gc, style.fg);

    // The cut string is measured, not the original. In a box 100 wide, a caption of 40 leaves 60
    // free and starts at x1 + 30.
    const int t = text_width(style.font, s);
    const int free = (x2 - x1) - t;
    int x = (free < 0 || (free >> 1) < m) ? x1 + m : x1 + (free >> 1);
    const int u = x2 - m - t;
    if (u >= x1 + m && x > u) x = u;
    // halving rounds toward minus infinity
    const int y = y1 + (((y2 - y1) + style.font->ascent - style.font->descent) >> 1);
    XDrawString(dpy, d, gc, x, y, s.data(), static_cast<int>(s.size()));
}
