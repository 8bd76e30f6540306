// A multi-line text area: paragraphs broken at newlines and, with wrap, at the box width;
// scrolled by whole lines, with a cursor and optional editing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "toolkit/widgets/widget.h"

// One display line: bytes start .. start + length of text, never the newline ending it.
struct LineSpan {
    int start = 0;
    int length = 0;
};

struct TextView : Widget {
    int cursor = 0;  // insertion point, byte offset 0..length
    bool cursor_visible = true;
    int top_line = 0;  // first display line shown
    bool editable = true;
    bool wrap = true;
    int max_length = 0;     // bytes; 0 or less = unlimited
    int justification = 0;  // 0 left, 1 centre, 2+ right (lines narrower than the box)
    bool accepts_tab = true;
    bool accepts_return = true;  // Return and keypad Enter insert a newline
    int padding = 6;             // inner margin on every side
    Rgb base_rgb;
    Rgb insensitive_base_rgb;
    Rgb focus_border_rgb;
    Rgb insensitive_text_rgb;
    Rgb cursor_rgb;
    std::function<void()> on_changed;  // after every accepted editing key

    // Replaces the text (cut to max_length), cursor and top line back to 0; no callback.
    void set_text(const std::string& s);
    // Clears out and fills it with the display lines; at least one.
    void layout(std::vector<LineSpan>& out) const;
    int visible_lines() const;
    // padding, or the rounded-style padding when that is larger and rounding is active.
    int effective_padding() const;
    // Window x where a display line with that content starts.
    int line_origin(const Style& style, const std::string& line) const;
    // Moves top_line so the cursor's display line is shown.
    void scroll_to_cursor();
    bool on_press(int x, int y, int button);
    // typed: what XLookupString produced for the key, NUL-terminated (may be empty or null).
    bool on_key(int keysym, const char* typed);
    void paint();

    // Line pitch in pixels: font height + 4, or 16 without a font.
    int line_pitch() const;
    // Width lines are wrapped to.
    int wrap_width() const;
    // Index of the display line holding the cursor: the first that contains it, else the last.
    static int cursor_line(const std::vector<LineSpan>& lines, int cursor);

  private:
    static const KeyRule<TextView> key_rules[];

    std::string line_text(const LineSpan& span) const;
    bool full() const { return max_length > 0 && static_cast<int>(text.size()) >= max_length; }
    bool move_between_paragraphs(bool down);
    bool insert_byte(char c);
    bool finish_edit();

    // keys
    bool step_left();
    bool step_right();
    bool go_home();
    bool go_end();
    bool go_up();
    bool go_down();
    bool page_up();
    bool page_down();
    bool insert_newline();
    bool erase_before();
    bool erase_after();
    bool insert_tab();
    bool type_text(const char* typed);

    // paint steps
    void paint_lines(const Style& style, const std::vector<LineSpan>& lines);
    void paint_caret(const Style& style, const std::vector<LineSpan>& lines);
};

// A text view in the box (x1, y1) to (x2, y2) holding the sample paragraphs.
TextView* text_view_new(int x1, int y1, int x2, int y2);
