/*
 * Exercises a single-line text entry by sending it keys and pointer events and checking its text,
 * cursor, anchor and callbacks, then by painting it into an X window and counting pixels by
 * colour. Event rows pass through deliver, which turns offsets from the text origin into window
 * coordinates and reports whether the entry consumed the event. Tests often write the entry's
 * fields directly, and such a write neither moves the view nor filters the text by itself.
 * Expected positions are multiples of one character cell, so they need a font whose cells are
 * equally wide.
 */
#include <X11/keysym.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/theme.h"
#include "tests/widgets/widget_fixture.h"
#include "toolkit/render/text.h"
#include "toolkit/widgets/entry.h"

namespace {

// One event handed to the entry and whether it must be consumed.
struct Ev {
    enum Kind { Key, Press, Motion, Release } kind;
    int code = 0;  // keysym, or mouse button for Press and Release
    const char* typed = "";
    int x = 0;  // Press and Motion: pixels right of the text origin (before scrolling)
    bool consumed = true;
};

// The typed string stays empty, so the keysym alone decides what the entry does.
Ev key(int keysym, bool consumed = true) { return Ev{Ev::Key, keysym, "", 0, consumed}; }
// One fixed keysym serves for whatever is typed, so the typed bytes alone make the difference. A
// string of several bytes is still one event: "XY" counts as one change.
Ev type(const char* typed, bool consumed = true) { return Ev{Ev::Key, 0x61, typed, 0, consumed}; }
// The button comes last, so a press with another button must spell out consumed as well, as in
// press(0, false, 3).
Ev press(int x, bool consumed = true, int button = 1) {
    return Ev{Ev::Press, button, "", x, consumed};
}
Ev motion(int x, bool consumed = true) { return Ev{Ev::Motion, 0, "", x, consumed}; }
Ev release(int button, bool consumed = true) { return Ev{Ev::Release, button, "", 0, consumed}; }

// Rows are filled by position. A row that leaves out the last two counts asserts that the callback
// stays silent, since both default to 0.
struct EntryCase {
    const char* name;
    std::function<void(Entry&)> setup;
    std::vector<Ev> events;
    std::string text;
    int cursor, anchor;
    int changed = 0;
    int activated = 0;
};

class EntryTest : public WidgetTest {
  protected:
    // The GUI's entry box, focused, holding text with the cursor at its end.
    std::unique_ptr<Entry> make(const std::string& text, bool focused = true) {
        // The raw pointer from entry_new is owned here at once. A new entry already holds a sample
        // text, which set_text replaces, moving cursor and anchor to the end of the new one.
        std::unique_ptr<Entry> e(entry_new(145, 12, 740, 44));
        e->set_text(text);
        e->has_focus = focused;
        return e;
    }
};

bool deliver(Entry& e, const Ev& ev, int origin) {
    // The vertical middle lies inside the box, so a row's x alone decides where a press lands.
    int mid = (e.y1 + e.y2) / 2;
    switch (ev.kind) {
    case Ev::Key:
        return e.on_key(ev.code, ev.typed);
    case Ev::Press:
        return e.on_press(origin + ev.x, mid, ev.code);
    case Ev::Motion:
        return e.on_motion(origin + ev.x);
    case Ev::Release:
        return e.on_release(ev.code);
    }
    // Reached only for a kind outside the four above; each of those returns from its own case.
    return false;
}

}  // namespace

TEST_F(EntryTest, EventSequencesGiveTheirResultTextCursorAndAnchor) {
    const int cw = char_width();
    auto focused = [](Entry& e) { e.has_focus = true; };
    // Builds a setup step for a given selection. The inner lambda copies both numbers because it
    // runs long after this call has returned. The anchor comes first, so select(4, 1) is a
    // selection made backwards.
    auto select = [](int anchor, int cursor) {
        return [=](Entry& e) {
            e.has_focus = true;
            e.anchor = anchor;
            e.cursor = cursor;
        };
    };
    // make gives focus by default, so this takes it away again. The pointer rows start from here
    // to show that a press needs no focus beforehand.
    auto unfocused = [](Entry& e) { e.has_focus = false; };
    auto read_only = [](Entry& e) {
        e.has_focus = true;
        e.editable = false;
    };

    // Each row starts from "hello" with cursor and anchor at 5, and its setup changes only what
    // the row is about. After the name and setup come the events, the final text, cursor and
    // anchor, then the number of on_changed and on_activate calls.
    const std::vector<EntryCase> cases = {
        {"keys are refused without focus",
         unfocused,
         {key(XK_Left, false), key(XK_Return, false), type("x", false)},
         "hello",
         5,
         5},
        {"keys are refused while insensitive",
         [](Entry& e) {
             // Focus stays on, so the refusal can only come from the entry being insensitive.
             e.has_focus = true;
             e.sensitive = false;
         },
         {key(XK_Home, false), type("x", false)},
         "hello",
         5,
         5},
        {"Return and keypad Enter activate without editing",
         read_only,
         {key(XK_Return), key(XK_KP_Enter)},
         "hello",
         5,
         5,
         0,
         2},
        {"Left and Right step and stop at the ends",
         focused,
         {key(XK_Right), key(XK_Left), key(XK_Left), key(XK_Home), key(XK_Left)},
         "hello",
         0,
         0},
        {"Left collapses a selection to its smaller end",
         select(1, 4),
         {key(XK_Left)},
         "hello",
         1,
         1},
        {"Right collapses a selection to its larger end",
         select(4, 1),
         {key(XK_Right)},
         "hello",
         4,
         4},
        {"Home and End collapse the selection", select(1, 3), {key(XK_End)}, "hello", 5, 5},
        {"Backspace deletes the byte before the cursor",
         focused,
         {key(XK_Left), key(XK_BackSpace)},
         "helo",
         3,
         3,
         1},
        {"Backspace at the start changes nothing and fires nothing",
         select(0, 0),
         {key(XK_BackSpace)},
         "hello",
         0,
         0,
         0},
        {"Backspace deletes exactly the selection",
         select(4, 1),
         {key(XK_BackSpace)},
         "ho",
         1,
         1,
         1},
        {"Delete at the end changes nothing and fires nothing",
         focused,
         {key(XK_Delete)},
         "hello",
         5,
         5,
         0},
        {"Delete removes the byte at the cursor", select(1, 1), {key(XK_Delete)}, "hllo", 1, 1, 1},
        {"Delete removes the selection", select(1, 3), {key(XK_Delete)}, "hlo", 1, 1, 1},
        {"typing inserts at the cursor", select(2, 2), {type("XY")}, "heXYllo", 4, 4, 1},
        {"typing replaces the selection", select(0, 5), {type("bye")}, "bye", 3, 3, 1},
        {"non-printable bytes inside typed text are skipped",
         focused,
         {type("a\tb")},
         "helloab",
         7,
         7,
         1},
        {"typed text starting with a control byte is refused",
         focused,
         {type("\x1b", false), type("", false), Ev{Ev::Key, 0x61, nullptr, 0, false}},
         "hello",
         5,
         5},
        {"keys nobody handles here are offered on",
         focused,
         {key(XK_Up, false), Ev{Ev::Key, XK_Tab, "\t", 0, false}},
         "hello",
         5,
         5},
        {"a read-only entry refuses editing keys but moves the cursor",
         read_only,
         {key(XK_BackSpace, false), key(XK_Delete, false), type("x", false), key(XK_Home)},
         "hello",
         0,
         0},
        {"digits only drops letters yet fires on_changed",
         [](Entry& e) {
             // The "hello" already present is not filtered when the flag is set. "a" adds nothing
             // and "4b2" adds "42", yet both events count as changes, hence 2.
             e.has_focus = true;
             e.digits_only = true;
         },
         {type("a"), type("4b2")},
         "hello42",
         7,
         7,
         2},
        {"the length limit stops insertion but the key is consumed",
         [](Entry& e) {
             // Five of the six bytes are taken, so "123" adds just its "1" and "4" finds the entry
             // full. Both keys still fire on_changed, hence 2.
             e.has_focus = true;
             e.max_length = 6;
         },
         {type("123"), type("4")},
         "hello1",
         6,
         6,
         2},
        {"case mode 1 raises typed letters",
         [](Entry& e) {
             // Only the incoming bytes are converted: "a1z" arrives as "A1Z", the digit untouched,
             // while the "hello" before it stays in lower case.
             e.has_focus = true;
             e.case_mode = CaseMode::Upper;
         },
         {type("a1z")},
         "helloA1Z",
         8,
         8,
         1},
        {"case mode 2 lowers typed letters",
         [](Entry& e) {
             e.has_focus = true;
             e.case_mode = CaseMode::Lower;
         },
         {type("AbZ")},
         "helloabz",
         8,
         8,
         1},
        {"a press puts the cursor on the nearer boundary",
         unfocused,
         {press(2 * cw + cw / 2 + 1)},
         "hello",
         3,
         3},
        {"a press just left of half-way goes to the lower boundary",
         unfocused,
         {press(2 * cw + (cw - 1) / 2)},
         "hello",
         2,
         2},
        {"a press left of the text goes to 0", unfocused, {press(-6)}, "hello", 0, 0},
        {"a press right of the text goes to the end", unfocused, {press(300)}, "hello", 5, 5},
        {"a press with another button is refused",
         unfocused,
         {press(0, false, 3), key(XK_Home, false)},
         "hello",
         5,
         5},
        {"select on click selects everything",
         [](Entry& e) { e.select_on_click = true; },
         {press(cw)},
         "hello",
         5,
         0},
        {"a drag selects from the press point to the pointer",
         unfocused,
         {press(cw), motion(3 * cw), motion(2000), release(1), motion(0, false)},
         "hello",
         5,
         1},
        {"a drag to the left clamps to 0",
         unfocused,
         {press(4 * cw), motion(-500), release(1)},
         "hello",
         0,
         4},
        {"motion without a press is ignored", unfocused, {motion(cw, false)}, "hello", 5, 5},
        {"only a button-1 release ends the drag",
         unfocused,
         {press(cw), release(3, false), motion(2 * cw), release(1), release(1, false)},
         "hello",
         2,
         1},
    };

    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh entry for each row, so focus, drag state and filters of one row cannot leak into
        // the next.
        auto e = make("hello");
        int changed = 0, activated = 0;
        // The counters are captured by reference and checked after the events. They are connected
        // before the setup runs, so a callback fired by the setup would count too.
        e->on_changed = [&] { ++changed; };
        e->on_activate = [&] { ++activated; };
        c.setup(*e);
        // The origin is asked for again before each event, because an earlier one may have changed
        // the text. A mismatch does not stop the row, so later events still run and the final
        // state is still compared.
        for (size_t i = 0; i < c.events.size(); ++i)
            EXPECT_EQ(deliver(*e, c.events[i], e->text_origin()), c.events[i].consumed)
                << "event " << i;
        EXPECT_EQ(e->text, c.text);
        EXPECT_EQ(e->cursor, c.cursor);
        EXPECT_EQ(e->anchor, c.anchor);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(activated, c.activated);
    }
}

TEST_F(EntryTest, AcceptedPressSetsFocusThatNothingClears) {
    auto e = make("hello", false);
    EXPECT_FALSE(e->on_press(100, 28, 1));  // left of the box
    EXPECT_FALSE(e->has_focus);
    EXPECT_TRUE(e->on_press(200, 28, 1));
    EXPECT_TRUE(e->has_focus);
    EXPECT_TRUE(e->dragging);
    EXPECT_TRUE(e->on_release(1));
    // A press outside is refused but does not take the focus away. The End key just below proves
    // it, since keys are refused without focus.
    EXPECT_FALSE(e->on_press(100, 28, 1));
    EXPECT_TRUE(e->on_key(XK_End, ""));
    EXPECT_TRUE(e->has_focus);

    // The same point was accepted above, so being hidden is the sole reason for the refusal.
    e->visible = false;
    EXPECT_FALSE(e->on_press(200, 28, 1));
}

TEST_F(EntryTest, NearestIndexBreaksTiesTowardTheLowerIndex) {
    use_no_font();  // 8 pixels a byte, so half-way points are whole pixels
    auto e = make("abcd");
    const int origin = e->text_origin();
    // Offsets are pixels from the origin, and byte boundaries lie at 0, 8, 16, 24 and 32. Offset 4
    // is exactly half-way and stays at 0, while 5 goes to 1. Likewise 12 gives 1 and 13 gives 2.
    // Offsets beyond either end are clamped to 0 and 4.
    const std::vector<std::pair<int, int>> cases = {
        {-50, 0}, {0, 0}, {3, 0}, {4, 0}, {5, 1}, {12, 1}, {13, 2}, {28, 3}, {29, 4}, {500, 4},
    };
    for (auto [dx, index] : cases) EXPECT_EQ(e->nearest_index(origin + dx), index) << dx;

    // scrolled text: positions count from the scrolled origin
    e->scroll_x = 16;
    // 4 + 16 = 20 lies half-way between the boundaries at 16 and 24, so the lower index, 2, wins.
    EXPECT_EQ(e->nearest_index(origin + 4), 2);
    // Left of the origin there is still text once it is scrolled: -4 + 16 = 12 is half-way between
    // 8 and 16, giving 1.
    EXPECT_EQ(e->nearest_index(origin - 4), 1);
}

TEST_F(EntryTest, SetTextRunsTheFiltersWithoutCallback) {
    struct Case {
        bool digits_only;
        int case_mode;
        int max_length;
        const char* in;
        const char* out;
    };
    // The row "9x8y7" fixes the order of the filters. Digits are picked first and the limit of 2
    // counts what is left, giving "98"; cutting to "9x" first would give "9".
    const std::vector<Case> cases = {
        {true, 0, 0, "a1b2", "12"},
        {false, 1, 0, "abc-Z", "ABC-Z"},
        {false, 2, 0, "ABC-z", "abc-z"},
        {false, 0, 3, "12345", "123"},
        {true, 0, 2, "9x8y7", "98"},
        {false, 0, 0, "tab\there", "tab\there"},  // no printable filter here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        auto e = make("");
        int changed = 0;
        e->on_changed = [&] { ++changed; };
        // The settings must be in place before set_text, which applies them to the string it is
        // given.
        e->digits_only = c.digits_only;
        e->case_mode = static_cast<CaseMode>(c.case_mode);
        e->max_length = c.max_length;
        e->set_text(c.in);
        EXPECT_EQ(e->text, c.out);
        // The cursor follows the filtered text, not the input: for "a1b2" it ends at 2, not 4.
        EXPECT_EQ(e->cursor, static_cast<int>(e->text.size()));
        EXPECT_EQ(e->anchor, e->cursor);
        // Unlike typing, setting the text from code stays silent even when the filters alter it.
        EXPECT_EQ(changed, 0);
    }
}

TEST_F(EntryTest, TextOriginFollowsAlignmentWhileTheTextFits) {
    const int cw = char_width();
    const std::string wide(200, 'w');
    // The origin is x1 plus the padding: 145 + 8 = 153, or 145 + 14 = 159 with rounding. Centring
    // halves the free width and drops the remainder, so "ab" in 7-pixel cells gives (579 - 14) / 2
    // = 282. Alignment 5 acts like 2. An empty text stays at 153 even when aligned right, where
    // the plain sum would give 732, and a text too wide to fit also starts at the left.
    struct Case {
        int alignment;
        std::string text;
        bool rounding;
        int origin;
    };
    // 595 wide: 579 of text area with padding 8, 567 with 14
    const std::vector<Case> cases = {
        {0, "abc", false, 153},
        {1, "abc", false, 153 + (579 - 3 * cw) / 2},
        {1, "a", false, 153 + (579 - cw) / 2},
        {1, "ab", false, 153 + (579 - 2 * cw) / 2},
        {2, "abc", false, 153 + 579 - 3 * cw},
        {5, "abc", false, 153 + 579 - 3 * cw},
        {2, "", false, 153},
        {1, wide, false, 153},
        {0, "abc", true, 159},
        {2, "abc", true, 159 + 567 - 3 * cw},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.alignment << " '" << c.text.substr(0, 8) << "' " << c.rounding);
        // Must come before make and the expectations, because the padding depends on it. use_plain
        // at the end of the loop body restores the state the next row counts on.
        if (c.rounding) use_rounding();
        auto e = make(c.text);
        e->alignment = c.alignment;
        EXPECT_EQ(e->text_padding(), c.rounding ? 14 : 8);
        EXPECT_EQ(e->text_origin(), c.origin);
        use_plain();
    }
}

TEST_F(EntryTest, ScrollKeepsTheCursorInsideTheTextArea) {
    const int cw = char_width();
    auto e = make(std::string(200, 'w'));
    // The text area is the box width less 8 pixels of padding on each side, 579.
    const int inner = 595 - 16;
    const int full = text_width(font(), e->text);
    // set_text leaves the cursor at the end, at the right edge of the text area
    EXPECT_EQ(e->scroll_x, full - inner);
    EXPECT_TRUE(e->on_key(XK_Home, ""));
    EXPECT_EQ(e->scroll_x, 0);
    // Ten cells from the start still lie well inside the text area, so moving the cursor there
    // must not scroll.
    for (int i = 0; i < 10; ++i) e->on_key(XK_Right, "");
    EXPECT_EQ(e->scroll_x, 0);
    EXPECT_TRUE(e->on_key(XK_End, ""));
    // text_origin and x_of_index both ignore scrolling, so scroll_x is subtracted to get the place
    // on screen. With padding 8 the cursor stands at 732.
    EXPECT_EQ(e->text_origin() + e->x_of_index(e->cursor) - e->scroll_x, 740 - e->text_padding());
    // a cursor moved left of the view brings its own left edge to the text area's left
    e->cursor = e->anchor = 10;
    // Writing the cursor by hand left the view at the far end. The key moves it from 10 to 11 and
    // then brings the view to it, so the new scroll is the position of 11.
    EXPECT_TRUE(e->on_key(XK_Right, ""));
    EXPECT_EQ(e->scroll_x, e->x_of_index(11));
    // new text starts unscrolled, however far the old one was
    EXPECT_TRUE(e->on_key(XK_End, ""));
    // The view is still scrolled to the end of the long text here, so 0 shows that the old offset
    // is dropped.
    e->set_text("abc");
    EXPECT_EQ(e->scroll_x, 0);
    e->set_text(std::string(200, 'w'));

    // a drag far to the left scrolls back to the start; clicks use the scrolled positions
    EXPECT_TRUE(e->on_press(400, 28, 1));
    // The click is measured in the scrolled text. With 7-pixel cells the text is 1400 wide and
    // scroll_x is 821, so (247 + 821 + 3) / 7 = 153.
    EXPECT_EQ(e->cursor, (400 - 153 + e->scroll_x + cw / 2) / cw);
    // This continues the drag begun by the press above; without that press the motion would be
    // ignored.
    EXPECT_TRUE(e->on_motion(-1000));
    EXPECT_EQ(e->cursor, 0);
    EXPECT_EQ(e->scroll_x, 0);
}

TEST_F(EntryTest, PaintDrawsFieldOutlineTextCaretAndPlaceholderInTheirColours) {
    const Rgb border{60, 60, 60}, fg{20, 20, 20};
    auto e = make("abc");
    // The caret's default colour equals the text colour, so red is needed to count the two apart.
    e->cursor_rgb = Rgb{255, 0, 0};
    e->cursor = e->anchor = 1;

    // unfocused: plain border, text in the style's colour, no caret
    e->has_focus = false;
    e->paint();
    // Column 400 is far right of the three letters, so the border and the field's fill can be
    // sampled there without meeting ink.
    EXPECT_EQ(pixel_at(400, 12), pixel(border));
    EXPECT_EQ(pixel_at(400, 28), pixel(e->base_rgb));
    const int origin = e->text_origin();
    const int cw = char_width();
    EXPECT_GT(count_pixels(origin, 14, 3 * cw, 28, fg), 0);
    // Both edges belong to the box, so it covers 740 - 145 + 1 = 596 by 44 - 12 + 1 = 33 pixels.
    EXPECT_EQ(count_pixels(145, 12, 596, 33, e->cursor_rgb), 0);
    // Centres the font's ascent and descent in the 32 pixels between y1 and y2. With an ascent of
    // 11 and a descent of 2 this is 12 + 41 / 2 = 32.
    const int baseline = 12 + (32 + font()->ascent - font()->descent) / 2;
    EXPECT_EQ(ink_box(145, 12, 596, 33, fg), text_ink(origin, baseline, "abc"));

    // focused: 2-pixel outline in the focus colour and the caret after the first byte
    e->has_focus = true;
    e->paint();
    // The strip is one pixel wide and runs over rows 10 to 14, across the top edge, so its count
    // is the thickness of the outline.
    EXPECT_EQ(count_pixels(400, 10, 1, 5, e->focus_border_rgb), 2);
    // (the shared GC keeps the outline's width, so the caret line may be two pixels wide)
    const int caret = origin + cw;
    // The caret runs from row 17 to 39, and one of these 23 rows may be missing. The next checks
    // keep the rows above and below clear.
    EXPECT_GE(count_pixels(caret, 17, 1, 23, e->cursor_rgb), 22);
    EXPECT_EQ(count_pixels(caret, 12, 1, 5, e->cursor_rgb), 0);
    EXPECT_EQ(count_pixels(caret, 40, 1, 5, e->cursor_rgb), 0);
    // Columns caret - 4 to caret - 2 must be clear. Column caret - 1 is left out because a
    // two-pixel line may cover it.
    EXPECT_EQ(count_pixels(caret - 4, 12, 3, 33, e->cursor_rgb), 0);
    EXPECT_EQ(count_pixels(caret + 1, 12, 3, 33, e->cursor_rgb), 0);

    // insensitive: the text turns grey and the caret goes, focus or not
    XClearWindow(win->display, win->window);
    // Focus is still on from the step above, so the missing caret is due to the insensitive state.
    e->sensitive = false;
    e->paint();
    EXPECT_EQ(count_pixels(origin, 14, 3 * cw, 28, fg), 0);
    EXPECT_GT(count_pixels(origin, 14, 3 * cw, 28, e->insensitive_text_rgb), 0);
    EXPECT_EQ(count_pixels(145, 12, 596, 33, e->cursor_rgb), 0);

    // empty: the placeholder in its own colour, also while insensitive
    e->set_text("");
    e->paint();
    EXPECT_EQ(pixel_at(400, 28), pixel(e->insensitive_base_rgb));
    const int width = text_width(font(), e->placeholder);
    EXPECT_GT(count_pixels(origin, 14, width, 28, e->placeholder_rgb), 0);
    EXPECT_EQ(count_pixels(origin, 14, width, 28, fg), 0);
    EXPECT_EQ(ink_box(145, 12, 596, 33, e->placeholder_rgb),
              text_ink(origin, baseline, e->placeholder));
}

TEST_F(EntryTest, SelectionIsHighlightedUnlessHiddenWhileUnfocused) {
    const int cw = char_width();
    auto e = make("hello");
    // Bytes 1 to 3 are selected, which is the three cells from origin + cw up to origin + 4 * cw.
    // Bytes 0 and 4 must stay without highlight.
    e->anchor = 1;
    e->cursor = 4;
    const int origin = e->text_origin();
    for (bool hide : {false, true}) {
        SCOPED_TRACE(hide);
        e->hide_selection_unfocused = hide;
        e->has_focus = false;
        XClearWindow(win->display, win->window);
        e->paint();
        // The letters are drawn over the highlight and hide part of it, so the test asks for some
        // pixels rather than a full rectangle.
        int inside = count_pixels(origin + cw, 16, 3 * cw, 24, e->selection_rgb);
        if (hide) {
            EXPECT_EQ(inside, 0);
        } else {
            EXPECT_GT(inside, 0);
        }
        EXPECT_EQ(count_pixels(origin, 16, cw, 24, e->selection_rgb), 0);
        EXPECT_EQ(count_pixels(origin + 4 * cw, 16, cw, 24, e->selection_rgb), 0);
        // the highlight spans y1 + 4 .. y2 - 5
        EXPECT_EQ(count_pixels(origin + cw, 15, 3 * cw, 1, e->selection_rgb), 0);
    }
}

TEST_F(EntryTest, SelectionOfAFieldTooFlatForItDrawsNothing) {
    // With y1 at 300 and y2 at 306 the highlight would run from 304 up to 301, a negative height.
    // X takes unsigned sizes, so such a height must not reach it; the whole area is searched for
    // stray colour.
    std::unique_ptr<Entry> e(entry_new(145, 300, 740, 306));
    e->has_focus = true;
    // The sample text of a new entry has its cursor at the end, so an anchor of 0 selects all of
    // it.
    e->anchor = 0;
    e->paint();
    EXPECT_EQ(count_pixels(0, 0, 760, 560, e->selection_rgb), 0);
}

TEST_F(EntryTest, BytesOutsideTheInnerMarginAreNotDrawn) {
    const Rgb fg{20, 20, 20};
    const int cw = char_width();
    auto e = make(std::string(200, 'W'));

    // scrolled to the start: text stops at the right margin instead of running over the window
    e->on_key(XK_Home, "");
    e->paint();
    EXPECT_GT(count_pixels(740 - 10, 14, 7, 28, fg), 0);
    // A byte that starts inside the margin is drawn whole and may stick out by less than one cell,
    // so the search starts one cell beyond the box.
    EXPECT_EQ(count_pixels(740 + cw, 12, 760 - 740 - cw, 33, fg), 0);

    // scrolled to the end: nothing left of the box but the byte cut by the margin
    XClearWindow(win->display, win->window);
    e->on_key(XK_End, "");
    e->paint();
    // On the left, too, a byte reaching past the margin is drawn whole, so one cell beside the box
    // is left out.
    EXPECT_EQ(count_pixels(0, 12, 145 - cw, 33, fg), 0);
    EXPECT_GT(count_pixels(148, 14, 10, 28, fg), 0);
}

TEST_F(EntryTest, ByteIsDrawnOnlyWhileItReachesInsideTheThreePixelMargin) {
    const Rgb fg{20, 20, 20};
    const int cw = char_width();
    auto e = make(std::string(200, 'W'));
    // the byte whose left edge lands exactly on x2 - 3 (with the scroll that puts it there)
    const int first_right = (737 - 153 + cw - 1) / cw;
    const int right_scroll = 153 + first_right * cw - 737;
    struct Case {
        int scroll_x;
        int x, width;  // a strip just outside the margin
        bool ink;
    };
    const std::vector<Case> cases = {
        {cw + 5, 140, 8, false},  // byte 0 ends on x1 + 3: skipped
        {cw + 4, 140, 8, true},   // one pixel further right: drawn whole
        {right_scroll, 737, 10, false},
        {right_scroll + 1, 737, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scroll_x);
        XClearWindow(win->display, win->window);
        // Written directly because a key would work out its own scroll from the cursor; paint uses
        // the value as it stands.
        e->scroll_x = c.scroll_x;
        e->paint();
        EXPECT_EQ(count_pixels(c.x, 12, c.width, 33, fg) > 0, c.ink);
    }
}

TEST_F(EntryTest, MaskedTextDrawsStarsWhereTheBytesWouldBe) {
    auto strip = [&](Entry& e) {
        XClearWindow(win->display, win->window);
        e.paint();
        return grab(145, 12, 596, 33);
    };
    // All three texts have three bytes, so the carets fall in the same place and the pictures can
    // match pixel for pixel.
    auto stars = make("***");
    auto secret = make("abc");
    auto plain = make("abc");
    secret->masked = true;
    EXPECT_EQ(strip(*secret), strip(*stars));
    // reveal wins while masked is still set, so the real bytes are drawn.
    secret->reveal = true;
    EXPECT_EQ(strip(*secret), strip(*plain));
}

TEST_F(EntryTest, ColoursComeFromTheThemeOrTheFallbacks) {
    auto plain = make("");
    EXPECT_EQ(plain->class_name, "GtkEntry");
    EXPECT_EQ(plain->placeholder, "Type here...");
    EXPECT_EQ(plain->base_rgb, (Rgb{255, 255, 255}));
    EXPECT_EQ(plain->insensitive_base_rgb, (Rgb{235, 235, 235}));
    EXPECT_EQ(plain->focus_border_rgb, (Rgb{60, 120, 200}));
    EXPECT_EQ(plain->selection_rgb, (Rgb{180, 205, 245}));
    EXPECT_EQ(plain->placeholder_rgb, (Rgb{150, 150, 150}));
    EXPECT_EQ(plain->insensitive_text_rgb, (Rgb{140, 140, 140}));
    EXPECT_EQ(plain->cursor_rgb, (Rgb{20, 20, 20}));

    // Bypasses make, whose set_text would replace the sample text. Its 11 bytes put cursor and
    // anchor at 11.
    std::unique_ptr<Entry> fresh(entry_new(0, 0, 100, 30));
    EXPECT_EQ(fresh->text, "Sample text");
    EXPECT_EQ(fresh->cursor, 11);
    EXPECT_EQ(fresh->anchor, 11);

    const Theme& t = theme_table[3];
    // Set before the entry is made, because the colours are already expected in it straight after
    // creation.
    app_theme = &t;
    auto themed = make("");
    auto rgb = [&](int i) { return Rgb{t.colors[i].r, t.colors[i].g, t.colors[i].b}; };
    // A theme uses one colour for both kinds of field background, and one for placeholder and
    // insensitive text. The fallbacks above keep each of these pairs apart.
    EXPECT_EQ(themed->base_rgb, rgb(2));
    EXPECT_EQ(themed->insensitive_base_rgb, rgb(2));
    EXPECT_EQ(themed->focus_border_rgb, rgb(3));
    EXPECT_EQ(themed->selection_rgb, rgb(4));
    EXPECT_EQ(themed->placeholder_rgb, rgb(6));
    EXPECT_EQ(themed->insensitive_text_rgb, rgb(6));
    EXPECT_EQ(themed->cursor_rgb, rgb(1));
}
