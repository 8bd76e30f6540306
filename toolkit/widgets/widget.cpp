/*
 * Gives widgets their shared base: the drawing connection, theme colours, style lookup, hit
 * testing and the painted text field. widget_context has to be filled before a widget is attached,
 * because widget_attach copies its members once and later changes to it do not reach that widget.
 */
#include "toolkit/widgets/widget.h"

#include "toolkit/render/theme.h"
#include "toolkit/render/colors.h"
#include "toolkit/render/geometry.h"
#include "toolkit/render/shapes.h"

WidgetContext widget_context;

void widget_attach(Widget& w, const char* class_name, const char* text, int x1, int y1, int x2,
                   int y2) {
    w.display = widget_context.display;
    w.screen =
        widget_context.display ? DefaultScreen(widget_context.display) : widget_context.screen;
    w.window = widget_context.window;
    w.gc = widget_context.gc;
    w.styles = widget_context.styles;
    w.class_name = class_name;
    w.text = text;
    w.x1 = x1;
    w.y1 = y1;
    w.x2 = x2;
    w.y2 = y2;
}

// The fallback applies only while there is no theme. The index is not checked, so callers must
// pass one that exists in the theme's colours.
Rgb theme_rgb(int index, const Rgb& fallback) {
    if (!app_theme) return fallback;
    const ThemeColor& c = app_theme->colors[index];
    return Rgb{c.r, c.g, c.b};
}

Style widget_style(const Widget& w) { return w.styles ? w.styles->lookup(w.style_name) : Style{}; }

// Needs w.styles to be set, unlike widget_style, since the colour is allocated on the display and
// screen held there.
unsigned long widget_pixel(const Widget& w, const Rgb& c) {
    return alloc_color(w.styles->display, w.styles->screen, c.r, c.g, c.b);
}

bool widget_hit(const Widget& w, int x, int y) {
    int radius = corner_radius(w.x2 - w.x1, w.y2 - w.y1, 0);
    return hit_rounded_rect(x, y, w.x1, w.y1, w.x2, w.y2, radius);
}

int aligned_origin(int x1, int x2, int pad, int width, bool centre) {
    int free = (x2 - x1) - 2 * pad - width;
    // Text that fills or exceeds the space starts at the left padding whatever the alignment.
    // Otherwise, for a box from 0 to 100 with pad 8 and width 40, 44 are free: centred starts at
    // 30, right-aligned at 52.
    if (free <= 0) return x1 + pad;
    return centre ? x1 + pad + free / 2 : x1 + pad + free;
}

void set_line_width(const Widget& w, int width) {
    XGCValues values;
    values.line_width = width;
    XChangeGC(w.display, w.gc, GCLineWidth, &values);
}

Style widget_paint_style(const Widget& w, const Rgb& insensitive) {
    Style style = widget_style(w);
    if (!w.sensitive) {
        style.fg = widget_pixel(w, insensitive);
        style.fg_rgb = insensitive;
        style.valid = true;
    }
    return style;
}

void paint_text_field(const Widget& w, const Style& style, const Rgb& base,
                      const Rgb& insensitive_base, const Rgb& focus_border) {
    Rgb fill_rgb = w.sensitive ? base : insensitive_base;
    // Colours are changed on copies, so the caller's style keeps its own. The fill comes before
    // the outline, which it would otherwise paint over.
    Style field = style;
    field.bg = widget_pixel(w, fill_rgb);
    field.bg_rgb = fill_rgb;
    field.valid = true;
    fill_rounded_rect(w.display, w.window, w.gc, field, w.x1, w.y1, w.x2, w.y2);

    if (w.has_focus) {
        Style outline = style;
        outline.border = widget_pixel(w, focus_border);
        outline.border_rgb = focus_border;
        outline.valid = true;
        outline.border_width = 2;
        stroke_rounded_rect(w.display, w.window, w.gc, outline, w.x1, w.y1, w.x2, w.y2);
    } else {
        stroke_rounded_rect(w.display, w.window, w.gc, style, w.x1, w.y1, w.x2, w.y2);
    }
}
