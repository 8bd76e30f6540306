#include "toolkit/widgets/entry.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>

#include "toolkit/render/geometry.h"
#include "toolkit/render/rounded_style.h"
#include "toolkit/render/text.h"

Entry* entry_new(int x1, int y1, int x2, int y2) {
    Entry* entry = new Entry;
    widget_attach(*entry, "GtkEntry", "Sample text", x1, y1, x2, y2);
    entry->cursor = entry->anchor = static_cast<int>(entry->text.size());
    entry->base_rgb = theme_rgb(2, Rgb{255, 255, 255});
    entry->insensitive_base_rgb = theme_rgb(2, Rgb{235, 235, 235});
    entry->focus_border_rgb = theme_rgb(3, Rgb{60, 120, 200});
    entry->selection_rgb = theme_rgb(4, Rgb{180, 205, 245});
    entry->placeholder_rgb = theme_rgb(6, Rgb{150, 150, 150});
    entry->insensitive_text_rgb = theme_rgb(6, Rgb{140, 140, 140});
    entry->cursor_rgb = theme_rgb(1, Rgb{20, 20, 20});
    return entry;
}

int Entry::text_padding() const { return rounding_active() ? rounded_padding(0) : 8; }

int Entry::x_of_index(int i) const {
    if (i <= 0) return 0;
    XFontStruct* font = widget_style(*this).font;
    if (static_cast<size_t>(i) >= text.size()) return text_width(font, text);
    return text_width(font, text.substr(0, static_cast<size_t>(i)));
}

int Entry::text_origin() const {
    int pad = text_padding();
    if (alignment <= 0 || text.empty()) return x1 + pad;
    return aligned_origin(x1, x2, pad, x_of_index(static_cast<int>(text.size())), alignment == 1);
}

void Entry::scroll_to_cursor() {
    int cx = x_of_index(cursor);
    int inner = (x2 - x1) - 2 * text_padding();
    if (cx - scroll_x > inner) scroll_x = cx - inner;
    if (cx < scroll_x) scroll_x = cx;
    if (scroll_x < 0) scroll_x = 0;
}

int Entry::nearest_index(int x) const {
    int rel = x - text_origin() + scroll_x;
    int best = 0;
    int best_distance = std::abs(rel);
    int len = static_cast<int>(text.size());
    for (int i = 1; i <= len; ++i) {
        int d = std::abs(x_of_index(i) - rel);
        if (d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

char Entry::filtered_case(char c) const {
    if (case_mode == 1 && c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if (case_mode == 2 && c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    return c;
}

void Entry::set_text(const std::string& s) {
    std::string filtered;
    for (char c : s) {
        if (digits_only && (c < '0' || c > '9')) continue;
        filtered += filtered_case(c);
    }
    if (max_length > 0 && filtered.size() > static_cast<size_t>(max_length))
        filtered.resize(static_cast<size_t>(max_length));
    text = filtered;
    cursor = anchor = static_cast<int>(text.size());
    scroll_x = 0;
    scroll_to_cursor();
}

bool Entry::on_press(int x, int y, int button) {
    if (!visible) return false;
    if (!widget_hit(*this, x, y)) return false;
    if (!sensitive || button != 1) return false;
    has_focus = true;
    cursor = anchor = nearest_index(x);
    if (select_on_click) {
        anchor = 0;
        cursor = static_cast<int>(text.size());
    }
    dragging = true;
    scroll_to_cursor();
    return true;
}

bool Entry::on_motion(int x) {
    if (!dragging) return false;
    cursor = nearest_index(x);
    scroll_to_cursor();
    return true;
}

bool Entry::on_release(int button) {
    if (button != 1 || !dragging) return false;
    dragging = false;
    return true;
}

void Entry::delete_selection() {
    int lo = std::min(cursor, anchor);
    int hi = std::max(cursor, anchor);
    text.erase(static_cast<size_t>(lo), static_cast<size_t>(hi - lo));
    cursor = anchor = lo;
}

bool Entry::finish_edit() {
    anchor = cursor;
    scroll_to_cursor();
    if (on_changed) on_changed();
    return true;
}

bool Entry::on_key(int keysym, const char* typed) {
    if (!has_focus || !sensitive) return false;
    int len = static_cast<int>(text.size());

    // Return and keypad Enter differ only in bit 7 of the low byte
    if ((keysym & ~0x80) == XK_Return) {
        if (on_activate) on_activate();
        return true;
    }
    switch (keysym) {
    case XK_Left:
        if (has_selection())
            cursor = std::min(cursor, anchor);
        else if (cursor > 0)
            --cursor;
        anchor = cursor;
        scroll_to_cursor();
        return true;
    case XK_Right:
        if (has_selection())
            cursor = std::max(cursor, anchor);
        else if (cursor < len)
            ++cursor;
        anchor = cursor;
        scroll_to_cursor();
        return true;
    case XK_Home:
        cursor = anchor = 0;
        scroll_to_cursor();
        return true;
    case XK_End:
        cursor = anchor = len;
        scroll_to_cursor();
        return true;
    default:
        break;
    }
    if (!editable) return false;

    if (keysym == XK_BackSpace) {
        if (has_selection()) {
            delete_selection();
        } else {
            if (cursor == 0) return true;
            text.erase(static_cast<size_t>(cursor - 1), 1);
            --cursor;
        }
        return finish_edit();
    }
    if (keysym == XK_Delete) {
        if (has_selection()) {
            delete_selection();
        } else {
            if (cursor == len) return true;
            text.erase(static_cast<size_t>(cursor), 1);
        }
        return finish_edit();
    }

    // typing
    if (!typed || !printable_ascii(static_cast<unsigned char>(typed[0]))) return false;
    if (has_selection()) delete_selection();
    for (const char* p = typed; *p; ++p) {
        char c = *p;
        if (!printable_ascii(static_cast<unsigned char>(c))) continue;
        if (digits_only && (c < '0' || c > '9')) continue;
        c = filtered_case(c);
        if (max_length > 0 && static_cast<int>(text.size()) >= max_length) break;
        text.insert(static_cast<size_t>(cursor), 1, c);
        ++cursor;
    }
    return finish_edit();
}

void Entry::paint() {
    if (!visible) return;
    Style style = widget_style(*this);

    paint_text_field(*this, style, base_rgb, insensitive_base_rgb, focus_border_rgb);

    int origin = text_origin();
    XFontStruct* font = style.font;
    int baseline = font ? y1 + (y2 - y1 + font->ascent - font->descent) / 2 : 0;

    // selection; a field too flat for it gets a zero-high one rather than a wrapped height
    if (has_selection() && (has_focus || !hide_selection_unfocused)) {
        int lo = std::min(cursor, anchor);
        int hi = std::max(cursor, anchor);
        XSetForeground(display, gc, widget_pixel(*this, selection_rgb));
        XFillRectangle(display, window, gc, origin + x_of_index(lo) - scroll_x, y1 + 4,
                       x_of_index(hi) - x_of_index(lo), std::max(0, (y2 - y1) - 8));
    }

    // text, byte by byte so bytes scrolled out of the 3-pixel margin are skipped whole
    if (!text.empty()) {
        unsigned long colour = sensitive ? style.fg : widget_pixel(*this, insensitive_text_rgb);
        bool hide = masked && !reveal;
        int len = static_cast<int>(text.size());
        for (int i = 0; i < len; ++i) {
            int left = origin + x_of_index(i) - scroll_x;
            int right = left + x_of_index(i + 1) - x_of_index(i);
            if (right <= x1 + 3 || left >= x2 - 3) continue;
            if (!font) continue;
            char glyph = hide ? '*' : text[static_cast<size_t>(i)];
            XSetFont(display, gc, font->fid);
            XSetForeground(display, gc, colour);
            XDrawString(display, window, gc, left, baseline, &glyph, 1);
        }
    }

    // placeholder
    if (text.empty() && font && !placeholder.empty()) {
        XSetFont(display, gc, font->fid);
        XSetForeground(display, gc, widget_pixel(*this, placeholder_rgb));
        XDrawString(display, window, gc, origin, baseline, placeholder.c_str(),
                    static_cast<int>(placeholder.size()));
    }

    // caret
    if (has_focus && sensitive) {
        int x = origin + x_of_index(cursor) - scroll_x;
        XSetForeground(display, gc, widget_pixel(*this, cursor_rgb));
        XDrawLine(display, window, gc, x, y1 + 5, x, y2 - 5);
    }
    XFlush(display);
}
