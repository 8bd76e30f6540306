// The record every widget kind begins with, the GUI context widgets are attached to, and
// the few helpers all kinds share: theme colours, style lookup, pixels and the hit test.
//
// Widgets are plain records that paint straight into the one window and take the events
// the GUI hands them; each kind has its own functions and nothing dispatches between kinds.
// Every event operation returns true when the widget consumed the event (the caller then
// paints a frame) and false when the event should be offered to the next widget.
#pragma once

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstddef>
#include <string>

#include "toolkit/render/rgb.h"
#include "toolkit/render/style.h"

// Where new widgets draw: filled once by the GUI before the first widget is created.
struct WidgetContext {
    Display* display = nullptr;
    int screen = 0;
    Window window = 0;
    GC gc = nullptr;
    StyleRegistry* styles = nullptr;
};
extern WidgetContext widget_context;

// The leading fields of every widget kind.
struct Widget {
    Display* display = nullptr;
    int screen = 0;
    Window window = 0;
    GC gc = nullptr;
    StyleRegistry* styles = nullptr;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::string class_name;
    std::string text;
    std::string style_name;  // empty: the registry's current style
    bool visible = true;
    bool sensitive = true;   // false: insensitive colours, presses and keys refused
    bool has_focus = false;  // set by an accepted press, never cleared
};

// Copies the GUI context into w and sets its kind tag, default text and box.
void widget_attach(Widget& w, const char* class_name, const char* text, int x1, int y1, int x2,
                   int y2);

// Theme colour `index` of app_theme, or `fallback` when no theme is active.
Rgb theme_rgb(int index, const Rgb& fallback);

// The widget's own copy of its style (the empty style when it has no registry).
Style widget_style(const Widget& w);

// The pixel of c on the registry's display and screen.
unsigned long widget_pixel(const Widget& w, const Rgb& c);

// Does a press at (x, y) land on the widget's box, corners rounded while rounding is active.
bool widget_hit(const Widget& w, int x, int y);

// The style copy a widget paints with; while not sensitive its text colour is `insensitive`.
Style widget_paint_style(const Widget& w, const Rgb& insensitive);

// The filled, outlined box of a text field: `base` (or `insensitive_base` while not
// sensitive) inside, a 2-pixel `focus_border` outline while focused, else the style's.
void paint_text_field(const Widget& w, const Style& style, const Rgb& base,
                      const Rgb& insensitive_base, const Rgb& focus_border);

// Sets the shared GC's line width.
void set_line_width(const Widget& w, int width);

// Window x where content `width` wide starts when it is pushed along the box x1..x2 inset
// by pad: centred (rounded down) or flush right; flush left when it does not fit.
int aligned_origin(int x1, int x2, int pad, int width, bool centre);

// The baseline that centres one line of font in the widget's box (halving truncates).
inline int centred_baseline(const Widget& w, const XFontStruct* font) {
    return w.y1 + (w.y2 - w.y1 + font->ascent - font->descent) / 2;
}

// Bytes the text fields accept from typing: printable ASCII, 32..126.
inline bool printable_ascii(unsigned char c) { return c >= 32 && c <= 126; }

// How a text field takes a key of its key table: Move keys work in a read-only field too,
// Edit keys are refused there and offered to the next widget.
enum class KeyClass { Move, Edit };

// One row of a text field's key table: the keysym, its class and the member that handles
// it (true: consumed).
template <typename Field>
struct KeyRule {
    int keysym;
    KeyClass key_class;
    bool (Field::*handle)();
};

// The row for keysym, or null when the table has none.
template <typename Field, std::size_t N>
const KeyRule<Field>* find_key_rule(const KeyRule<Field> (&rules)[N], int keysym) {
    for (const KeyRule<Field>& rule : rules)
        if (rule.keysym == keysym) return &rule;
    return nullptr;
}

// Return and keypad Enter as one keysym, XK_Return: they differ only in bit 7 of the low byte.
inline int fold_enter(int keysym) { return (keysym & ~0x80) == XK_Return ? XK_Return : keysym; }
