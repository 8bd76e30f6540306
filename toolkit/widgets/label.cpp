/*
 * Turns a label's text into display lines and draws them inside its box. Mnemonic markers are
 * removed first, the rest is optionally broken at spaces, and the two alignment fractions then
 * place the block and each line in it. The lines are not kept: every paint lays them out again
 * from the current text, box and font, so a changed field shows up at the next paint.
 */
#include "toolkit/widgets/label.h"

#include <algorithm>

#include "toolkit/render/geometry.h"
#include "toolkit/render/text.h"

Label* label_new(const char* text, int y, int width) {
    Label* label = new Label;
    widget_attach(*label, "GtkLabel", "Label", 20, y, 20 + width, y + 22);
    label->insensitive_rgb = theme_rgb(6, Rgb{140, 140, 140});
    label->selection_rgb = theme_rgb(2, Rgb{160, 190, 230});
    label->text = text;
    return label;
}

void Label::set_text(const std::string& s) {
    text = s;
    selection_start = -1;
    selection_end = -1;
}

// A single '&' is dropped and the byte after it is copied by the next pass. For a pair the index
// skips the second one, so "A&&B &C" becomes "A&B C".
static std::string strip_mnemonics(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
        } else if (i + 1 < s.size() && s[i + 1] == '&') {
            out += '&';
            ++i;
        }
    }
    return out;
}

std::vector<std::string> Label::layout_lines(const Style& style) const {
    std::string shown = use_mnemonic ? strip_mnemonics(text) : text;
    if (!wrap) return {shown};

    int available = (x2 - x1) - 2 * content_padding(style.font);
    std::vector<std::string> lines;
    std::string cur;
    size_t begin = 0;
    while (true) {
        size_t space = shown.find(' ', begin);
        std::string word =
            shown.substr(begin, space == std::string::npos ? std::string::npos : space - begin);
        // The first word of a line is taken without measuring it, so a word wider than the box
        // gets a line of its own and is not split.
        if (cur.empty()) {
            cur = word;
        } else {
            std::string candidate = cur + " " + word;
            if (text_width(style.font, candidate) <= available) {
                cur = candidate;
            } else {
                lines.push_back(cur);
                cur = word;
            }
        }
        if (space == std::string::npos) break;
        begin = space + 1;
    }
    // The line being built is still pending when the words run out; pushing it even when empty is
    // what guarantees one line for an empty text.
    lines.push_back(cur);
    return lines;
}

void Label::paint() {
    if (!visible) return;
    Style style = widget_paint_style(*this, insensitive_rgb);
    std::vector<std::string> lines = layout_lines(style);
    int n = static_cast<int>(lines.size());
    int lh = style.font ? font_height(style.font) + 2 : 14;
    // yalign shares out the free height: one line of 14 in a box 22 high leaves 8, so 0.5 starts
    // it at y1 + 4.
    int top = y1 + static_cast<int>((y2 - y1 - lh * n) * yalign);

    for (int i = 0; i < n; ++i) {
        int t = top + lh * i;
        // A line that would cross the bottom edge is left out whole, and so are those after it.
        if (t + lh > y2) break;
        const std::string& line = lines[i];
        int w = text_width(style.font, line);
        int pad = content_padding(style.font);
        int left = x1 + pad;
        // For a line wider than the box the free width is negative and would pull the start to the
        // left; the max holds it at the padding, so its beginning stays readable.
        int x = std::max(left, left + static_cast<int>((x2 - x1 - 2 * pad - w) * xalign));

        // selection, counted in bytes of the text as written (with its '&' markers)
        if (selectable && selection_start >= 0 && selection_start < selection_end && n == 1) {
            size_t len = text.size();
            size_t start = std::min(len, static_cast<size_t>(selection_start));
            size_t end = std::min(len, static_cast<size_t>(selection_end));
            std::string pre = text.substr(0, start);
            std::string sel = text.substr(start, end - start);
            XSetForeground(display, gc, widget_pixel(*this, selection_rgb));
            XFillRectangle(display, window, gc, x + text_width(style.font, pre), t + 1,
                           text_width(style.font, sel), lh - 2);
        }

        // text
        if (style.font && !line.empty()) {
            XSetFont(display, gc, style.font->fid);
            XSetForeground(display, gc, style.fg);
            XDrawString(display, window, gc, x, t + style.font->ascent, line.c_str(),
                        static_cast<int>(line.size()));
        }
    }
    XFlush(display);
}
