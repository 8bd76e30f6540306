// The text view's key handler fed arbitrary key streams, next to a plain model of its text
// and cursor; the display lines always cover the text exactly and, after a key that moves
// or edits, the cursor's line is among the shown ones.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/key_stream.h"
#include "toolkit/widgets/text_view.h"

namespace {

struct Model {
    std::string text;
    int cursor = 0;
    int changes = 0;
};

int start_of_paragraph(const std::string& t, int pos) {
    while (pos > 0 && t[static_cast<size_t>(pos - 1)] != '\n') --pos;
    return pos;
}

// Gives the index of the newline itself, or the text size in the last paragraph; a pos already on
// a newline stays there.
int end_of_paragraph(const std::string& t, int pos) {
    while (pos < static_cast<int>(t.size()) && t[static_cast<size_t>(pos)] != '\n') ++pos;
    return pos;
}

void insert(Model& m, char c) {
    m.text.insert(static_cast<size_t>(m.cursor), 1, c);
    ++m.cursor;
}

// Returns whether the key was consumed; sets scrolled when the view follows the cursor.
bool model_key(const TextView& v, Model& m, const KeyStep& k, bool& scrolled) {
    scrolled = false;
    if (!v.has_focus || !v.sensitive) return false;
    int len = static_cast<int>(m.text.size());
    bool full = v.max_length > 0 && len >= v.max_length;
    // Set ahead for the moving keys, so Left at 0 or End at the end still has to bring the cursor
    // into view.
    scrolled = true;
    switch (k.keysym) {
    case XK_Left:
        m.cursor = std::max(m.cursor - 1, 0);
        return true;
    case XK_Right:
        m.cursor = std::min(m.cursor + 1, len);
        return true;
    case XK_Home:
        m.cursor = start_of_paragraph(m.text, m.cursor);
        return true;
    case XK_End:
        m.cursor = end_of_paragraph(m.text, m.cursor);
        return true;
    case XK_Up:
    case XK_Down: {
        int start = start_of_paragraph(m.text, m.cursor);
        int end = end_of_paragraph(m.text, m.cursor);
        int column = m.cursor - start;
        if (k.keysym == XK_Down && end < len) {
            // The column is kept but capped at the paragraph's end: in "abcd\nxy" from cursor 3,
            // end is 4, so the smaller of 8 and 7 is taken.
            m.cursor = std::min(end + 1 + column, end_of_paragraph(m.text, end + 1));
        } else if (k.keysym == XK_Up && start > 0) {
            // start - 1 is the newline that closes the paragraph above, so it serves both to find
            // that paragraph's start and as the cap for the column.
            int above = start_of_paragraph(m.text, start - 1);
            m.cursor = std::min(above + column, start - 1);
        } else {
            scrolled = false;  // no paragraph to go to: the view stays where it is
        }
        return true;
    }
    case XK_Prior:
    case XK_Next:
        scrolled = false;
        return true;
    }
    scrolled = false;
    if (!v.editable) return false;
    bool is_return = k.keysym == XK_Return || k.keysym == XK_KP_Enter;
    if (is_return || k.keysym == XK_Tab) {
        // Refusal is tested before fullness: a key the view does not accept goes unconsumed even
        // when the text is full, while an accepted one is consumed without a change.
        if (is_return ? !v.accepts_return : !v.accepts_tab) return false;
        if (full) return true;
        insert(m, is_return ? '\n' : '\t');
        ++m.changes;
        return scrolled = true;
    }
    if (k.keysym == XK_BackSpace) {
        if (m.cursor == 0) return true;
        m.text.erase(static_cast<size_t>(--m.cursor), 1);
        ++m.changes;
        return scrolled = true;
    }
    if (k.keysym == XK_Delete) {
        if (m.cursor >= len) return true;
        m.text.erase(static_cast<size_t>(m.cursor), 1);
        ++m.changes;
        // The cursor does not move, so scrolled stays false and the view need not follow.
        return true;
    }
    // The first byte alone decides whether the key is consumed; unprintable bytes after it are
    // just skipped.
    if (!k.has_typed || k.typed.empty() || !is_printable(k.typed[0])) return false;
    for (char c : k.typed) {
        if (!is_printable(c)) continue;
        // The size is read again for each byte, so typed text is cut at the limit: with max_length
        // 5 and 3 bytes present, "abcd" adds only "ab".
        if (v.max_length > 0 && static_cast<int>(m.text.size()) >= v.max_length) break;
        insert(m, c);
    }
    // One change for the whole typed string, counted even when the text was full and nothing went
    // in.
    ++m.changes;
    return scrolled = true;
}

// Walks the spans in order, each start following from the span before: "ab\ncd" needs {0,2} then
// {3,2}, the newline belonging to neither.
void check_layout(const TextView& v, const std::vector<LineSpan>& lines) {
    FUZZ_CHECK(!lines.empty());
    int expected_start = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const LineSpan& s = lines[i];
        if (i > 0) {
            const LineSpan& p = lines[i - 1];
            int end = p.start + p.length;
            // The next line goes on in the paragraph, or begins after its newline.
            bool newline =
                end < static_cast<int>(v.text.size()) && v.text[static_cast<size_t>(end)] == '\n';
            expected_start = newline ? end + 1 : end;
            // A span that continues a wrapped paragraph must hold something; an empty one is
            // allowed only as the first line or after a newline.
            if (!newline) FUZZ_CHECK(s.length > 0);
        }
        FUZZ_CHECK(s.start == expected_start && s.length >= 0);
        FUZZ_CHECK(s.start + s.length <= static_cast<int>(v.text.size()));
        for (int b = s.start; b < s.start + s.length; ++b)
            FUZZ_CHECK(v.text[static_cast<size_t>(b)] != '\n');
    }
    const LineSpan& last = lines.back();
    // Text that ends in a newline therefore needs an empty last span: "ab\n" gives {0,2} and
    // {3,0}.
    FUZZ_CHECK(last.start + last.length == static_cast<int>(v.text.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    TextView v;  // no display: the key handler measures with the fixed fallback width
    uint8_t flags = in.byte();
    // Each bit switches a setting off, so a zero byte gives an editable, wrapping, focused view.
    v.editable = !(flags & 1);
    v.wrap = !(flags & 2);
    v.accepts_tab = !(flags & 4);
    v.accepts_return = !(flags & 8);
    v.sensitive = !(flags & 16);
    v.has_focus = !(flags & 32);
    v.max_length = in.byte() % 60;
    v.x2 = in.byte() * 2;
    v.y2 = in.byte();
    int changes = 0;
    v.on_changed = [&changes] { ++changes; };
    v.set_text(in.until_nul());
    int len = static_cast<int>(v.text.size());
    // The modulus is len + 1 because the cursor may also stand after the last byte; an empty text
    // uses up no input byte.
    v.cursor = len ? in.byte() % (len + 1) : 0;

    // Copied after set_text, so the model starts from whatever the view stored. Its count starts
    // at 0 with on_changed already attached, so a call made by set_text would fail the first
    // comparison.
    Model m{v.text, v.cursor, 0};
    std::vector<LineSpan> lines;
    for (int steps = 0; !in.empty() && steps < 256; ++steps) {
        KeyStep k = next_key(in);
        bool scrolled = false;
        bool consumed = v.on_key(k.keysym, k.has_typed ? k.typed.c_str() : nullptr);
        // model_key takes only settings from v, and text and cursor from m, so it can run after
        // on_key has changed the view.
        FUZZ_CHECK(consumed == model_key(v, m, k, scrolled));
        FUZZ_CHECK(v.text == m.text);
        FUZZ_CHECK(v.cursor == m.cursor);
        FUZZ_CHECK(changes == m.changes);
        FUZZ_CHECK(v.cursor >= 0 && v.cursor <= static_cast<int>(v.text.size()));
        // len is the length before the first key; the limit is checked only when the starting text
        // was within it.
        if (v.max_length > 0 && len <= v.max_length)
            FUZZ_CHECK(static_cast<int>(v.text.size()) <= v.max_length);
        v.layout(lines);
        check_layout(v, lines);
        FUZZ_CHECK(v.top_line >= 0);
        if (scrolled) {
            // Uses the spans laid out after the key, since an edit can shift the cursor to another
            // display line.
            int line = TextView::cursor_line(lines, v.cursor);
            FUZZ_CHECK(line >= v.top_line && line < v.top_line + v.visible_lines());
        }
    }
    return 0;
}
