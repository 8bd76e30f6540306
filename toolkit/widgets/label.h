// A line or a block of text placed inside a fixed box; takes no input.
#pragma once

#include <string>
#include <vector>

#include "toolkit/widgets/widget.h"

struct Label : Widget {
    double xalign = 0.0;  // 0 left, 0.5 centre, 1 right, within the free width
    double yalign = 0.5;  // the same for the block of lines in the free height
    bool wrap = false;
    bool selectable = false;
    bool use_mnemonic = true;  // '&' marks a mnemonic and is not shown; "&&" shows one '&'
    int selection_start = -1;  // byte offsets into text; -1 = no selection
    int selection_end = -1;
    Rgb insensitive_rgb;
    Rgb selection_rgb;

    // Replaces the text and drops the selection made for the old one.
    void set_text(const std::string& s);
    // The display lines for the current text and box; at least one.
    std::vector<std::string> layout_lines(const Style& style) const;
    void paint();
};

// A label in the box (20, y) to (20 + width, y + 22) showing text.
Label* label_new(const char* text, int y, int width);
