/*
 * Edits and draws multi-line text kept as one string with a byte offset as cursor. Display lines
 * are not stored: layout derives them from the text as offset spans each time a press, a scroll to
 * the cursor, a page down or a paint needs them, so an edit has no line table to update. Keys go
 * from on_key to a table of handlers or to type_text, and edits that move the cursor end in
 * finish_edit, which scrolls before it calls on_changed. The top line counts display lines,
 * whereas Up, Down, Home and End work on paragraphs between newlines.
 */
#include "toolkit/widgets/text_view.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>

#include "toolkit/render/geometry.h"
#include "toolkit/render/rounded_style.h"
#include "toolkit/render/text.h"

static const char* const sample_text =
    "The quick brown fox jumps over the lazy dog.\n"
    "Pack my box with five dozen liquor jugs.\n"
    "\n"
    "Type here: lines wrap at the window edge,\n"
    "the arrow keys walk the cursor, and the\n"
    "view scrolls to keep the cursor in sight.";

TextView* text_view_new(int x1, int y1, int x2, int y2) {
    TextView* view = new TextView;
    widget_attach(*view, "GtkTextView", sample_text, x1, y1, x2, y2);
    view->base_rgb = theme_rgb(2, Rgb{255, 255, 255});
    view->insensitive_base_rgb = theme_rgb(2, Rgb{235, 235, 235});
    view->focus_border_rgb = theme_rgb(3, Rgb{60, 120, 200});
    view->insensitive_text_rgb = theme_rgb(6, Rgb{140, 140, 140});
    view->cursor_rgb = theme_rgb(1, Rgb{20, 20, 20});
    return view;
}

void TextView::set_text(const std::string& s) {
    text = s;
    if (max_length > 0 && text.size() > static_cast<size_t>(max_length))
        text.resize(static_cast<size_t>(max_length));
    // Offsets made for the old text could lie past the end of a shorter one, where a later insert
    // would throw, so both restart at 0.
    cursor = 0;
    top_line = 0;
}

int TextView::effective_padding() const {
    return rounding_active() ? std::max(padding, rounded_padding(0)) : padding;
}

int TextView::line_pitch() const {
    XFontStruct* font = widget_style(*this).font;
    return font ? font_height(font) + 4 : 16;
}

// Never below 1, even in a box too low for a line, so paging still moves. A box 100 high with
// padding 6 and pitch 17 shows 88 / 17 = 5 lines.
int TextView::visible_lines() const {
    int n = (y2 - y1 - 2 * effective_padding()) / line_pitch();
    return std::max(n, 1);
}

int TextView::wrap_width() const { return (x2 - x1) - 2 * effective_padding() - 4; }

// Cuts the paragraph text[p, end) into lines no wider than w: after the last space that
// fits, else mid-word, but never less than one byte a line.
static void wrap_paragraph(const std::string& text, const XFontStruct* font, int w, int p, int end,
                           std::vector<LineSpan>& out) {
    // Each pass either takes the whole rest and returns or cuts off at least one byte, so the loop
    // ends even when w is narrower than a single character.
    while (true) {
        int rest = end - p;
        if (text_width(font, text.substr(static_cast<size_t>(p), static_cast<size_t>(rest))) <= w) {
            out.push_back(LineSpan{p, rest});
            return;
        }
        int last_break = 0;
        int i = 1;
        for (; i <= rest; ++i) {
            std::string prefix = text.substr(static_cast<size_t>(p), static_cast<size_t>(i));
            if (text_width(font, prefix) > w) break;
            if (prefix.back() == ' ') last_break = i;
        }
        // If 7 bytes of "hello world" fit, i stops at 8 and last_break is 6: this line is "hello "
        // including its space, and the next begins at 'w'. With no space among the bytes that fit,
        // the cut falls after i - 1 of them.
        int length = last_break > 0 ? last_break : std::max(i - 1, 1);
        out.push_back(LineSpan{p, length});
        p += length;
    }
}

void TextView::layout(std::vector<LineSpan>& out) const {
    out.clear();
    const XFontStruct* font = widget_style(*this).font;
    int w = wrap_width();
    // A wrap width of 10 pixels or less switches wrapping off, so in a very narrow box each
    // paragraph stays one line.
    bool wrapping = wrap && w > 10;
    int len = static_cast<int>(text.size());
    int p = 0;
    while (true) {
        size_t nl = text.find('\n', static_cast<size_t>(p));
        int end = nl == std::string::npos ? len : static_cast<int>(nl);
        // An empty paragraph goes past the wrapping and still yields a span of length 0, which
        // gives the cursor a line to stand on: "a\n\nb" becomes (0,1), (2,0), (3,1).
        if (wrapping && end > p)
            wrap_paragraph(text, font, w, p, end, out);
        else
            out.push_back(LineSpan{p, end - p});
        // After a final newline the loop runs once more with p equal to the length and adds an
        // empty last line.
        if (nl == std::string::npos) break;
        p = end + 1;
    }
}

int TextView::cursor_line(const std::vector<LineSpan>& lines, int cursor) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].start <= cursor && cursor <= lines[i].start + lines[i].length)
            return static_cast<int>(i);
    }
    return static_cast<int>(lines.size()) - 1;
}

std::string TextView::line_text(const LineSpan& span) const {
    return text.substr(static_cast<size_t>(span.start), static_cast<size_t>(span.length));
}

int TextView::line_origin(const Style& style, const std::string& line) const {
    int pad = effective_padding();
    if (justification == 0) return x1 + pad;
    return aligned_origin(x1, x2, pad, text_width(style.font, line), justification == 1);
}

void TextView::scroll_to_cursor() {
    std::vector<LineSpan> lines;
    layout(lines);
    int c = cursor_line(lines, cursor);
    int shown = visible_lines();
    if (c < top_line) top_line = c;
    if (c >= top_line + shown) top_line = c - shown + 1;
}

bool TextView::on_press(int x, int y, int button) {
    if (!visible) return false;
    // A refused press returns before has_focus is touched, so it neither gives nor takes away
    // focus.
    if (!widget_hit(*this, x, y) || !sensitive || button != 1) return false;
    has_focus = true;

    std::vector<LineSpan> lines;
    layout(lines);
    int last = static_cast<int>(lines.size()) - 1;
    int r = (y - y1 - effective_padding()) / line_pitch() + top_line;
    r = std::max(0, std::min(r, last));
    const LineSpan& span = lines[static_cast<size_t>(r)];

    Style style = widget_style(*this);
    std::string line = line_text(span);
    int origin = line_origin(style, line);
    int best = 0;
    int best_distance = std::abs(origin - x);
    for (int k = 1; k <= span.length; ++k) {
        int d =
            std::abs(origin + text_width(style.font, line.substr(0, static_cast<size_t>(k))) - x);
        // Every byte boundary of the line is compared, and the strict test keeps the lower one on
        // a tie. With characters 8 wide, a press 12 pixels in is 4 away from both boundary 1 and
        // boundary 2 and picks 1; a press beyond the line's end picks its end.
        if (d < best_distance) {
            best = k;
            best_distance = d;
        }
    }
    cursor = span.start + best;
    return true;
}

// The search starts at pos - 1 so that a cursor just before a newline does not find that newline
// as its own start. In "ab\ncd", 2 gives 0 and 3 gives 3.
static int paragraph_start(const std::string& text, int pos) {
    if (pos <= 0) return 0;
    size_t nl = text.rfind('\n', static_cast<size_t>(pos - 1));
    return nl == std::string::npos ? 0 : static_cast<int>(nl) + 1;
}

// A newline at pos itself counts, so a position already at the paragraph's end is returned
// unchanged.
static int paragraph_end(const std::string& text, int pos) {
    size_t nl = text.find('\n', static_cast<size_t>(pos));
    return nl == std::string::npos ? static_cast<int>(text.size()) : static_cast<int>(nl);
}

// The column is the byte distance from the paragraph start, cut to the length of the target
// paragraph. It is not remembered between keys: in "abcd\nx\nefgh", Down from 3 goes to 6, the end
// of "x", and the next Down goes to 8, column 1.
bool TextView::move_between_paragraphs(bool down) {
    int start = paragraph_start(text, cursor);
    int col = cursor - start;
    int end = paragraph_end(text, cursor);
    int target_start;
    if (down) {
        if (end >= static_cast<int>(text.size())) return true;  // already in the last paragraph
        target_start = end + 1;
    } else {
        if (start == 0) return true;  // already in the first paragraph
        // start - 1 is the newline that ends the previous paragraph, so searching back from it
        // finds where that paragraph begins.
        target_start = paragraph_start(text, start - 1);
    }
    cursor = std::min(target_start + col, paragraph_end(text, target_start));
    scroll_to_cursor();
    return true;
}

// Expects text and cursor to be updated already. The callback runs last, so it sees a view that
// has been scrolled to match them.
bool TextView::finish_edit() {
    scroll_to_cursor();
    if (on_changed) on_changed();
    return true;
}

// Does not test the length limit itself; callers check full() first.
bool TextView::insert_byte(char c) {
    text.insert(static_cast<size_t>(cursor), 1, c);
    ++cursor;
    return finish_edit();
}

// The cursor keys, then the editing keys; every key not in the table may be typing.
const KeyRule<TextView> TextView::key_rules[] = {
    {XK_Left, KeyClass::Move, &TextView::step_left},
    {XK_Right, KeyClass::Move, &TextView::step_right},
    {XK_Home, KeyClass::Move, &TextView::go_home},
    {XK_End, KeyClass::Move, &TextView::go_end},
    {XK_Up, KeyClass::Move, &TextView::go_up},
    {XK_Down, KeyClass::Move, &TextView::go_down},
    {XK_Prior, KeyClass::Move, &TextView::page_up},
    {XK_Next, KeyClass::Move, &TextView::page_down},
    {XK_Return, KeyClass::Edit, &TextView::insert_newline},
    {XK_BackSpace, KeyClass::Edit, &TextView::erase_before},
    {XK_Delete, KeyClass::Edit, &TextView::erase_after},
    {XK_Tab, KeyClass::Edit, &TextView::insert_tab},
};

bool TextView::on_key(int keysym, const char* typed) {
    if (!has_focus || !sensitive) return false;
    // A key found in the table is settled here and never tried as typing, even when its handler
    // refuses it. Move keys also work with editable off, while Edit keys then return false.
    if (const KeyRule<TextView>* rule = find_key_rule(key_rules, fold_enter(keysym)))
        return (rule->key_class == KeyClass::Move || editable) && (this->*rule->handle)();
    return editable && type_text(typed);
}

// At the start of the text the key is still consumed, and the scroll brings the cursor back into
// view if paging had left it behind.
bool TextView::step_left() {
    if (cursor > 0) --cursor;
    scroll_to_cursor();
    return true;
}

bool TextView::step_right() {
    if (cursor < static_cast<int>(text.size())) ++cursor;
    scroll_to_cursor();
    return true;
}

// Home and End work on paragraphs, not on wrapped display lines.
bool TextView::go_home() {
    cursor = paragraph_start(text, cursor);
    scroll_to_cursor();
    return true;
}

bool TextView::go_end() {
    cursor = paragraph_end(text, cursor);
    scroll_to_cursor();
    return true;
}

bool TextView::go_up() { return move_between_paragraphs(false); }

bool TextView::go_down() { return move_between_paragraphs(true); }

// Paging scrolls the view only: the cursor stays where it is.
bool TextView::page_up() {
    top_line = std::max(0, top_line - visible_lines());
    return true;
}

bool TextView::page_down() {
    std::vector<LineSpan> lines;
    layout(lines);
    int shown = visible_lines();
    // The top line stops where the last line reaches the bottom row: with 12 lines and 5 shown it
    // goes 0, 5, 7. The inner max covers a text shorter than the view.
    top_line = std::min(top_line + shown, std::max(0, static_cast<int>(lines.size()) - shown));
    return true;
}

// At the length limit Return and Tab are consumed without a change or a callback.
bool TextView::insert_newline() {
    if (!accepts_return) return false;
    return full() || insert_byte('\n');
}

bool TextView::insert_tab() {
    if (!accepts_tab) return false;
    return full() || insert_byte('\t');
}

bool TextView::erase_before() {
    // Nothing to erase at offset 0: the key is consumed without a callback. Elsewhere the byte may
    // be a newline, and erasing it joins two paragraphs.
    if (cursor == 0) return true;
    text.erase(static_cast<size_t>(cursor - 1), 1);
    --cursor;
    return finish_edit();
}

// The cursor stays, so the view does not scroll.
bool TextView::erase_after() {
    if (cursor >= static_cast<int>(text.size())) return true;
    text.erase(static_cast<size_t>(cursor), 1);
    if (on_changed) on_changed();
    return true;
}

bool TextView::type_text(const char* typed) {
    // The first byte decides whether the key counts as text at all; later bytes that fail the test
    // are skipped one by one.
    if (!typed || !printable_ascii(static_cast<unsigned char>(typed[0]))) return false;
    for (const char* p = typed; *p; ++p) {
        if (!printable_ascii(static_cast<unsigned char>(*p))) continue;
        // Tested for each byte, so a longer string is inserted up to the limit and its tail
        // dropped.
        if (max_length > 0 && static_cast<int>(text.size()) >= max_length) break;
        text.insert(static_cast<size_t>(cursor), 1, *p);
        ++cursor;
    }
    return finish_edit();
}

void TextView::paint() {
    if (!visible) return;
    Style style = widget_style(*this);

    // The field is filled first because it would cover anything drawn earlier. Lines and caret
    // then share one layout, so they agree on the rows.
    paint_text_field(*this, style, base_rgb, insensitive_base_rgb, focus_border_rgb);

    std::vector<LineSpan> lines;
    layout(lines);
    paint_lines(style, lines);
    paint_caret(style, lines);
    XFlush(display);
}

// The shown rows from top_line on, not clipped to the box.
void TextView::paint_lines(const Style& style, const std::vector<LineSpan>& lines) {
    int pitch = line_pitch();
    int shown = visible_lines();
    int pad = effective_padding();
    XFontStruct* font = style.font;
    unsigned long colour = sensitive ? style.fg : widget_pixel(*this, insensitive_text_rgb);
    int ascent = font ? font->ascent : 11;
    int count = static_cast<int>(lines.size());
    for (int i = 0; i < shown; ++i) {
        int k = top_line + i;
        if (k < 0) continue;
        if (k >= count) break;
        std::string line = line_text(lines[static_cast<size_t>(k)]);
        if (!font || line.empty()) continue;
        XSetFont(display, gc, font->fid);
        XSetForeground(display, gc, colour);
        // XDrawString takes the baseline, not the top, hence the ascent: with y1 100, padding 6,
        // pitch 17 and ascent 11, row 2 is drawn at 151.
        XDrawString(display, window, gc, line_origin(style, line), y1 + pad + i * pitch + ascent,
                    line.c_str(), static_cast<int>(line.size()));
    }
}

void TextView::paint_caret(const Style& style, const std::vector<LineSpan>& lines) {
    int c = cursor_line(lines, cursor);
    int shown = visible_lines();
    // Paging moves the view without the cursor, so the cursor's line may be outside the shown
    // rows, and then no caret is drawn.
    if (!cursor_visible || !has_focus || !sensitive || c - top_line < 0 || c - top_line >= shown)
        return;
    int pitch = line_pitch();
    const LineSpan& span = lines[static_cast<size_t>(c)];
    std::string line = line_text(span);
    // cursor_line falls back to the last line for a cursor it cannot place; the clamp then puts
    // the caret at that line's end.
    int before = std::max(0, std::min(cursor - span.start, span.length));
    int x = line_origin(style, line) +
            text_width(style.font, line.substr(0, static_cast<size_t>(before)));
    int y = y1 + effective_padding() + (c - top_line) * pitch;
    XSetForeground(display, gc, widget_pixel(*this, cursor_rgb));
    XDrawLine(display, window, gc, x, y + 1, x, y + pitch - 3);
}
