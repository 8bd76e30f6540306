// A single-line text field: scrolls horizontally, with a cursor, a drag selection, a
// placeholder while empty and optional input filters (digits, case, length).
#pragma once

#include <functional>
#include <string>

#include "toolkit/widgets/widget.h"

// What typing and set_text do to the case of letters a-z and A-Z.
enum class CaseMode : int { Keep = 0, Upper = 1, Lower = 2 };

struct Entry : Widget {
    std::string placeholder = "Type here...";
    int cursor = 0;      // insertion point, byte offset 0..length
    int anchor = 0;      // other end of the selection; == cursor: no selection
    int scroll_x = 0;    // pixels of text scrolled out to the left, never negative
    int max_length = 0;  // bytes; 0 or less = unlimited
    bool editable = true;
    bool masked = false;  // draw every byte as '*'
    bool reveal = false;  // with masked: draw the real bytes after all
    int alignment = 0;    // 0 left, 1 centre, 2+ right (only while the text fits)
    CaseMode case_mode = CaseMode::Keep;
    bool digits_only = false;
    bool hide_selection_unfocused = false;
    bool select_on_click = false;
    bool dragging = false;  // button 1 went down here; motion moves the cursor until release
    Rgb base_rgb;
    Rgb insensitive_base_rgb;
    Rgb focus_border_rgb;
    Rgb selection_rgb;
    Rgb placeholder_rgb;
    Rgb insensitive_text_rgb;
    Rgb cursor_rgb;
    std::function<void()> on_changed;   // after every accepted editing key
    std::function<void()> on_activate;  // Return or keypad Enter

    // Replaces the text through the digit and case filters and the length cap; no callback.
    void set_text(const std::string& s);
    bool on_press(int x, int y, int button);
    bool on_motion(int x);
    bool on_release(int button);
    // typed: what XLookupString produced for the key, NUL-terminated (may be empty or null).
    bool on_key(int keysym, const char* typed);
    void paint();

    // Width of the first i bytes of text (0 for i <= 0, the whole text beyond the end).
    int x_of_index(int i) const;
    // Window x of byte 0 while scroll_x is 0.
    int text_origin() const;
    // Moves scroll_x so the cursor lies inside the text area.
    void scroll_to_cursor();
    // The byte boundary nearest to window x; ties go to the lower index.
    int nearest_index(int x) const;
    // Inset of the text area on each side: 8, or the rounded-style padding while rounding.
    int text_padding() const;

  private:
    static const KeyRule<Entry> key_rules[];

    bool has_selection() const { return cursor != anchor; }
    void delete_selection();
    char filtered_case(char c) const;
    bool finish_edit();
    bool collapse_at_cursor();

    // keys
    bool activate();
    bool step_left();
    bool step_right();
    bool go_home();
    bool go_end();
    bool erase_before();
    bool erase_after();
    bool type_text(const char* typed);

    // paint steps
    void paint_selection(int origin);
    void paint_text(const Style& style, int origin, int baseline);
    void paint_placeholder(const XFontStruct* font, int origin, int baseline);
    void paint_caret(int origin);
};

// An entry in the box (x1, y1) to (x2, y2) holding "Sample text", cursor at its end.
Entry* entry_new(int x1, int y1, int x2, int y2);
