// The entry's key handler fed arbitrary key streams, next to a plain model of its text,
// cursor and selection; the cursor stays inside the visible text area.
#include <algorithm>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/key_stream.h"
#include "toolkit/widgets/entry.h"

namespace {

// The selection is the range between cursor and anchor, in either order, and equal values mean
// none. Both stay within 0 to text.size().
struct Model {
    std::string text;
    int cursor = 0, anchor = 0;
    int changes = 0;
};

bool accepts_byte(const Entry& e, char c) {
    return is_printable(c) && (!e.digits_only || (c >= '0' && c <= '9'));
}

char cased(const Entry& e, char c) {
    if (e.case_mode == CaseMode::Upper && c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
    if (e.case_mode == CaseMode::Lower && c >= 'A' && c <= 'Z') return static_cast<char>(c + 32);
    return c;
}

// Works whichever way the selection was made: cursor 5 and anchor 2 erase three bytes from 2 and
// leave both at 2.
void drop_selection(Model& m) {
    int lo = std::min(m.cursor, m.anchor), hi = std::max(m.cursor, m.anchor);
    m.text.erase(static_cast<size_t>(lo), static_cast<size_t>(hi - lo));
    m.cursor = m.anchor = lo;
}

// Returns whether the key counts as consumed, and reads only the settings of e, so the widget
// having already handled the key does not disturb the prediction.
bool model_key(const Entry& e, Model& m, const KeyStep& k) {
    if (!e.has_focus || !e.sensitive) return false;
    int len = static_cast<int>(m.text.size());
    bool selection = m.cursor != m.anchor;
    switch (k.keysym) {
    case XK_Return:
    case XK_KP_Enter:
        return true;
    case XK_Left:
        // A selection collapses to its low end instead of moving one further: cursor 5 with anchor
        // 2 goes to 2, without a selection to 4.
        m.cursor = selection ? std::min(m.cursor, m.anchor) : std::max(m.cursor - 1, 0);
        m.anchor = m.cursor;
        return true;
    case XK_Right:
        m.cursor = selection ? std::max(m.cursor, m.anchor) : std::min(m.cursor + 1, len);
        m.anchor = m.cursor;
        return true;
    case XK_Home:
        m.cursor = m.anchor = 0;
        return true;
    case XK_End:
        m.cursor = m.anchor = len;
        return true;
    }
    // Tested after the cursor keys, so a read-only entry still moves its cursor.
    if (!e.editable) return false;
    if (k.keysym == XK_BackSpace || k.keysym == XK_Delete) {
        bool back = k.keysym == XK_BackSpace;
        if (selection) {
            drop_selection(m);
        } else if (back ? m.cursor == 0 : m.cursor == len) {
            // Nothing to delete at this end of the text: the key is consumed, but no change is
            // counted.
            return true;
        } else {
            // Stepping back first lets one erase serve both keys: in "abc" with cursor 2,
            // BackSpace removes 'b' and Delete 'c'.
            if (back) --m.cursor;
            m.text.erase(static_cast<size_t>(m.cursor), 1);
            m.anchor = m.cursor;
        }
        ++m.changes;
        return true;
    }
    if (!k.has_typed || k.typed.empty() || !is_printable(k.typed[0])) return false;
    // Goes before the length test so that the replaced text makes room for the new.
    if (selection) drop_selection(m);
    for (char c : k.typed) {
        if (!accepts_byte(e, c)) continue;
        if (e.max_length > 0 && static_cast<int>(m.text.size()) >= e.max_length) break;
        m.text.insert(static_cast<size_t>(m.cursor), 1, cased(e, c));
        ++m.cursor;
    }
    m.anchor = m.cursor;
    // Counts one change per key, even if every byte was rejected, as with "a" in a digits-only
    // entry.
    ++m.changes;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    Entry e;  // no display: the key handler measures with the fixed fallback width
    uint8_t flags = in.byte();
    e.editable = !(flags & 1);
    e.digits_only = flags & 2;
    // The shift keeps the sensitivity and focus bits too: flags 16 gives 4 % 3 = 1.
    e.case_mode = static_cast<CaseMode>((flags >> 2) % 3);
    e.sensitive = !(flags & 16);
    e.has_focus = !(flags & 32);
    e.max_length = in.byte() % 40;
    e.x2 = in.byte() * 2;
    int changes = 0;
    // Installed before set_text while the model counts from 0, so a change reported by set_text
    // would fail the first step's comparison.
    e.on_changed = [&changes] { ++changes; };
    e.set_text(in.until_nul());
    // A selection to start from, anywhere in the text.
    int len = static_cast<int>(e.text.size());
    e.anchor = len ? in.byte() % (len + 1) : 0;

    // Copied from the entry, so the model starts from whatever text and cursor set_text left.
    Model m{e.text, e.cursor, e.anchor, 0};
    const int inner = (e.x2 - e.x1) - 2 * e.text_padding();
    for (int steps = 0; !in.empty() && steps < 256; ++steps) {
        KeyStep k = next_key(in);
        bool consumed = e.on_key(k.keysym, k.has_typed ? k.typed.c_str() : nullptr);
        FUZZ_CHECK(consumed == model_key(e, m, k));
        FUZZ_CHECK(e.text == m.text);
        FUZZ_CHECK(e.cursor == m.cursor && e.anchor == m.anchor);
        FUZZ_CHECK(changes == m.changes);
        FUZZ_CHECK(e.cursor >= 0 && e.cursor <= static_cast<int>(e.text.size()));
        FUZZ_CHECK(e.anchor >= 0 && e.anchor <= static_cast<int>(e.text.size()));
        if (e.max_length > 0) FUZZ_CHECK(static_cast<int>(e.text.size()) <= e.max_length);
        // The cursor lies inside the text area (at its left edge when there is none).
        int shown_at = e.x_of_index(e.cursor) - e.scroll_x;
        FUZZ_CHECK(e.scroll_x >= 0);
        FUZZ_CHECK(shown_at >= 0 && shown_at <= std::max(inner, 0));
    }
    return 0;
}
