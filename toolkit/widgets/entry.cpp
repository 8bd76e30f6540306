/*
 * Edits and paints one line of text held as bytes. cursor and anchor are byte offsets from 0 to
 * text.size(), and the bytes between them are the selection; scroll_x is how many pixels the text
 * is shifted left. Cursor keys finish in collapse_at_cursor and edits in finish_edit, and both
 * scroll the cursor into view. Painting and mouse hits share x_of_index and text_origin, so what
 * is drawn and what is clicked agree.
 */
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
    // Equal offsets mean no selection; both start at the end of the text.
    entry->cursor = entry->anchor = static_cast<int>(entry->text.size());
    // The entry's own colours are read once here, and paint uses these stored fields.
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

// Measures the whole prefix before byte i. An index at or below 0 gives 0, and one past the end
// gives the full width.
int Entry::x_of_index(int i) const {
    if (i <= 0) return 0;
    XFontStruct* font = widget_style(*this).font;
    if (static_cast<size_t>(i) >= text.size()) return text_width(font, text);
    return text_width(font, text.substr(0, static_cast<size_t>(i)));
}

// The origin leaves out scroll_x, which callers apply themselves. Empty text starts at the left
// padding whatever the alignment, and so does the placeholder.
int Entry::text_origin() const {
    int pad = text_padding();
    if (alignment <= 0 || text.empty()) return x1 + pad;
    return aligned_origin(x1, x2, pad, x_of_index(static_cast<int>(text.size())), alignment == 1);
}

// Moves the view no further than needed. With 84 pixels inside the padding, a cursor at 120
// scrolls from 0 to 36; a later move to 20 scrolls back to 20. The left-edge test comes second so
// that it wins in a field narrower than its padding, where the inner width is negative.
void Entry::scroll_to_cursor() {
    int cx = x_of_index(cursor);
    int inner = (x2 - x1) - 2 * text_padding();
    if (cx - scroll_x > inner) scroll_x = cx - inner;
    if (cx < scroll_x) scroll_x = cx;
    if (scroll_x < 0) scroll_x = 0;
}

// Compares the click with every gap between bytes. At 8 pixels a byte, an offset of 13 is 5 from
// index 1 and 3 from index 2, so it picks 2. The strict comparison gives a tie, such as 12, to the
// lower index.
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

// Only ASCII letters are converted; other bytes pass unchanged.
char Entry::filtered_case(char c) const {
    if (case_mode == CaseMode::Upper && c >= 'a' && c <= 'z')
        return static_cast<char>(c - 'a' + 'A');
    if (case_mode == CaseMode::Lower && c >= 'A' && c <= 'Z')
        return static_cast<char>(c - 'A' + 'a');
    return c;
}

// Filtering comes before the length cap, so dropped bytes use up no room: with digits_only and a
// max_length of 3, "a12b34" becomes "123". A max_length of 0 or less means no cap. on_changed is
// not called.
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
    // Starting again from 0 keeps an old offset from hiding the beginning of a shorter text.
    scroll_x = 0;
    scroll_to_cursor();
}

bool Entry::on_press(int x, int y, int button) {
    if (!visible) return false;
    if (!widget_hit(*this, x, y)) return false;
    if (!sensitive || button != 1) return false;
    has_focus = true;
    cursor = anchor = nearest_index(x);
    // Selecting everything leaves anchor at 0, so a drag that follows selects from the start of
    // the text.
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
    // Only the cursor follows the pointer; anchor stays where the press put it. The pointer may
    // leave the box, which picks an end of the text and scrolls towards it.
    cursor = nearest_index(x);
    scroll_to_cursor();
    return true;
}

bool Entry::on_release(int button) {
    if (button != 1 || !dragging) return false;
    dragging = false;
    return true;
}

// Both offsets must lie within the text, as erase throws for a start past the end. With no
// selection it removes nothing.
void Entry::delete_selection() {
    int lo = std::min(cursor, anchor);
    int hi = std::max(cursor, anchor);
    text.erase(static_cast<size_t>(lo), static_cast<size_t>(hi - lo));
    cursor = anchor = lo;
}

// The callback comes last so that it sees the final text, cursor and scroll position.
bool Entry::finish_edit() {
    anchor = cursor;
    scroll_to_cursor();
    if (on_changed) on_changed();
    return true;
}

// The rules in the order they apply: Return first, then the cursor keys, then editing.
const KeyRule<Entry> Entry::key_rules[] = {
    {XK_Return, KeyClass::Move, &Entry::activate},
    {XK_Left, KeyClass::Move, &Entry::step_left},
    {XK_Right, KeyClass::Move, &Entry::step_right},
    {XK_Home, KeyClass::Move, &Entry::go_home},
    {XK_End, KeyClass::Move, &Entry::go_end},
    {XK_BackSpace, KeyClass::Edit, &Entry::erase_before},
    {XK_Delete, KeyClass::Edit, &Entry::erase_after},
};

bool Entry::on_key(int keysym, const char* typed) {
    if (!has_focus || !sensitive) return false;
    // A key with a rule never falls through to typing, so the text that comes with Return is not
    // inserted. Move rules also work when the entry is not editable; Edit rules then leave the key
    // unconsumed.
    if (const KeyRule<Entry>* rule = find_key_rule(key_rules, fold_enter(keysym)))
        return (rule->key_class == KeyClass::Move || editable) && (this->*rule->handle)();
    return editable && type_text(typed);
}

// The text is not changed, and an entry that is not editable still activates.
bool Entry::activate() {
    if (on_activate) on_activate();
    return true;
}

bool Entry::collapse_at_cursor() {
    anchor = cursor;
    scroll_to_cursor();
    return true;
}

// With a selection the cursor goes to its nearer end instead of moving.
bool Entry::step_left() {
    if (has_selection())
        cursor = std::min(cursor, anchor);
    else if (cursor > 0)
        --cursor;
    return collapse_at_cursor();
}

// At the end of the text the cursor stays put, but the key is still consumed.
bool Entry::step_right() {
    if (has_selection())
        cursor = std::max(cursor, anchor);
    else if (cursor < static_cast<int>(text.size()))
        ++cursor;
    return collapse_at_cursor();
}

bool Entry::go_home() {
    cursor = 0;
    return collapse_at_cursor();
}

bool Entry::go_end() {
    cursor = static_cast<int>(text.size());
    return collapse_at_cursor();
}

// Nothing to erase is consumed without a change or a callback.
bool Entry::erase_before() {
    if (has_selection()) {
        delete_selection();
    } else {
        if (cursor == 0) return true;
        text.erase(static_cast<size_t>(cursor - 1), 1);
        --cursor;
    }
    return finish_edit();
}

bool Entry::erase_after() {
    if (has_selection()) {
        delete_selection();
    } else {
        if (cursor == static_cast<int>(text.size())) return true;
        // The cursor keeps its offset because the next byte moves into the gap.
        text.erase(static_cast<size_t>(cursor), 1);
    }
    return finish_edit();
}

// Typed bytes replace the selection, through the filters and the length cap; a key whose
// text does not begin with a printable byte is not typing at all.
bool Entry::type_text(const char* typed) {
    if (!typed || !printable_ascii(static_cast<unsigned char>(typed[0]))) return false;
    // The selection goes before the cap is tested, so a full entry can be typed over: with a
    // max_length of 5 and "ell" selected in "hello", typing "abc" gives "habco".
    if (has_selection()) delete_selection();
    for (const char* p = typed; *p; ++p) {
        char c = *p;
        if (!printable_ascii(static_cast<unsigned char>(c))) continue;
        if (digits_only && (c < '0' || c > '9')) continue;
        c = filtered_case(c);
        // Refused bytes are skipped one at a time, but a full entry ends the loop because no later
        // byte could fit.
        if (max_length > 0 && static_cast<int>(text.size()) >= max_length) break;
        text.insert(static_cast<size_t>(cursor), 1, c);
        ++cursor;
    }
    return finish_edit();
}

void Entry::paint() {
    if (!visible) return;
    Style style = widget_style(*this);

    // The field is painted first, then the selection, the text and the caret, each over the one
    // before.
    paint_text_field(*this, style, base_rgb, insensitive_base_rgb, focus_border_rgb);

    int origin = text_origin();
    XFontStruct* font = style.font;
    // The 0 is never drawn at, since both text painters skip drawing without a font.
    int baseline = font ? centred_baseline(*this, font) : 0;
    paint_selection(origin);
    if (!text.empty())
        paint_text(style, origin, baseline);
    else
        paint_placeholder(font, origin, baseline);
    paint_caret(origin);
    XFlush(display);
}

// A field too flat for the selection gets a zero-high one rather than a wrapped height.
void Entry::paint_selection(int origin) {
    if (!has_selection() || (!has_focus && hide_selection_unfocused)) return;
    int lo = std::min(cursor, anchor);
    int hi = std::max(cursor, anchor);
    XSetForeground(display, gc, widget_pixel(*this, selection_rgb));
    XFillRectangle(display, window, gc, origin + x_of_index(lo) - scroll_x, y1 + 4,
                   x_of_index(hi) - x_of_index(lo), std::max(0, (y2 - y1) - 8));
}

// Byte by byte, so bytes scrolled out of the 3-pixel margin are skipped whole.
void Entry::paint_text(const Style& style, int origin, int baseline) {
    unsigned long colour = sensitive ? style.fg : widget_pixel(*this, insensitive_text_rgb);
    bool hide = masked && !reveal;
    int len = static_cast<int>(text.size());
    for (int i = 0; i < len; ++i) {
        // Both edges come from prefix widths, so each byte lines up with the selection and the
        // caret.
        int left = origin + x_of_index(i) - scroll_x;
        int right = left + x_of_index(i + 1) - x_of_index(i);
        if (right <= x1 + 3 || left >= x2 - 3) continue;
        if (!style.font) continue;
        char glyph = hide ? '*' : text[static_cast<size_t>(i)];
        XSetFont(display, gc, style.font->fid);
        XSetForeground(display, gc, colour);
        XDrawString(display, window, gc, left, baseline, &glyph, 1);
    }
}

void Entry::paint_placeholder(const XFontStruct* font, int origin, int baseline) {
    if (!font || placeholder.empty()) return;
    XSetFont(display, gc, font->fid);
    XSetForeground(display, gc, widget_pixel(*this, placeholder_rgb));
    XDrawString(display, window, gc, origin, baseline, placeholder.c_str(),
                static_cast<int>(placeholder.size()));
}

// Also drawn when the entry is not editable, since the cursor can still be moved there.
void Entry::paint_caret(int origin) {
    if (!has_focus || !sensitive) return;
    int x = origin + x_of_index(cursor) - scroll_x;
    XSetForeground(display, gc, widget_pixel(*this, cursor_rgb));
    XDrawLine(display, window, gc, x, y1 + 5, x, y2 - 5);
}
