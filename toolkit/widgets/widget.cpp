#include "toolkit/widgets/widget.h"

#include "app/theme.h"
#include "toolkit/render/colors.h"
#include "toolkit/render/geometry.h"

WidgetContext widget_context;

void widget_attach(Widget& w, const char* class_name, const char* text, int x1, int y1, int x2,
                   int y2) {
    w.display = widget_context.display;
    w.screen = widget_context.display ? DefaultScreen(widget_context.display) : widget_context.screen;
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

Rgb theme_rgb(int index, const Rgb& fallback) {
    if (!app_theme) return fallback;
    const ThemeColor& c = app_theme->colors[index];
    return Rgb{c.r, c.g, c.b};
}

Style widget_style(const Widget& w) { return w.styles ? w.styles->lookup(w.style_name) : Style{}; }

unsigned long widget_pixel(const Widget& w, const Rgb& c) {
    return alloc_color(w.styles->display, w.styles->screen, c.r, c.g, c.b);
}

bool widget_hit(const Widget& w, int x, int y) {
    int radius = corner_radius(w.x2 - w.x1, w.y2 - w.y1, 0);
    return hit_rounded_rect(x, y, w.x1, w.y1, w.x2, w.y2, radius);
}

void set_line_width(const Widget& w, int width) {
    XGCValues values;
    values.line_width = width;
    XChangeGC(w.display, w.gc, GCLineWidth, &values);
}
