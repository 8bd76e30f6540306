/*
 * Checks how a text view wraps, scrolls, handles keys and presses, starts up and paints. Small
 * views without a font use cells of 8 by 16 pixels, so expected positions can be worked out by
 * hand; wide views use the real font and are compared with pixels read back from the window. The
 * table tests run rows of input and expected results through the same checks. Rounding, theme and
 * style registry are globals set through the fixture, so they are chosen before a view is made or
 * measured, and rounding is put back after each row that may turn it on.
 */
#include <X11/keysym.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "app/theme.h"
#include "tests/widgets/widget_fixture.h"
#include "toolkit/render/text.h"
#include "toolkit/widgets/text_view.h"

namespace {

using Spans = std::vector<std::pair<int, int>>;

// Reduces the laid-out lines to pairs of start and length, which compare directly with the tables.
// Starts are byte offsets into the whole text, not into a paragraph.
Spans spans_of(const TextView& v) {
    std::vector<LineSpan> lines;
    v.layout(lines);
    Spans out;
    for (const LineSpan& l : lines) out.emplace_back(l.start, l.length);
    return out;
}

// One event for the view and whether it must be consumed.
struct Ev {
    enum Kind { Key, Press } kind;
    int code = 0;  // keysym, or mouse button
    const char* typed = "";
    int x = 0, y = 0;
    bool consumed = true;
};

Ev key(int keysym, bool consumed = true) { return Ev{Ev::Key, keysym, "", 0, 0, consumed}; }
// The keysym is XK_a whatever the text is, so a case such as typing "Z" passes only if the view
// inserts the typed bytes and not the key's own letter.
Ev type(const char* typed, bool consumed = true) {
    return Ev{Ev::Key, XK_a, typed, 0, 0, consumed};
}
Ev press(int x, int y, bool consumed = true, int button = 1) {
    return Ev{Ev::Press, button, "", x, y, consumed};
}

// Without a font: 8 pixels a byte, pitch 16. The box (20, 152)-(116, 212) wraps at 80 pixels
// (10 bytes) and shows 3 lines; its text starts at x 26.
// "abcd\nefghijklmnopqrstu\nxy" lays out as abcd | efghijklmn | opqrstu | xy.
const char* const sample = "abcd\nefghijklmnopqrstu\nxy";

class TextViewTest : public WidgetTest {
  protected:
    std::unique_ptr<TextView> make_small(const std::string& text = sample, int width = 96) {
        // Must run before text_view_new, since new widgets take their styles from widget_context.
        // The switch lasts until the next SetUp, so a view made later in the same test would
        // measure without a font too.
        use_no_font();
        std::unique_ptr<TextView> v(text_view_new(20, 152, 20 + width, 212));
        v->set_text(text);
        return v;
    }
    // The GUI's results view, with the fixed font.
    std::unique_ptr<TextView> make_results(const std::string& text) {
        // The box is 720 by 360 pixels and lies inside the 760 by 560 test window, so all of it
        // can be read back.
        std::unique_ptr<TextView> v(text_view_new(20, 152, 740, 512));
        v->set_text(text);
        v->editable = false;
        return v;
    }
};

}  // namespace

TEST_F(TextViewTest, LayoutBreaksParagraphsAndWrapsAfterTheLastSpaceThatFits) {
    struct Case {
        const char* text;
        int width;  // box width: 96 wraps at 80 pixels (10 bytes), 26 at 10, 27 at 11
        bool wrap, rounding;
        Spans lines;
    };
    // Newlines belong to no line: "abc\n" gives bytes 0 to 2 and then an empty line at 4. In "one
    // two three four" ten bytes reach into "three", so the line ends after the space at 7 and
    // holds 8 bytes, leaving exactly 10 for the next. With no space in reach the line is cut at 10
    // bytes. A wrap width of 10 pixels turns wrapping off, while 11 wraps with at least one byte a
    // line, though only one fits.
    const std::vector<Case> cases = {
        {"", 96, true, false, {{0, 0}}},
        {"abc\n", 96, true, false, {{0, 3}, {4, 0}}},
        {"\n", 96, true, false, {{0, 0}, {1, 0}}},
        {"a\n\nb", 96, true, false, {{0, 1}, {2, 0}, {3, 1}}},
        {"one two three four", 96, true, false, {{0, 8}, {8, 10}}},
        {"abcdefghi jk", 96, true, false, {{0, 10}, {10, 2}}},
        {"aaaaaaaaaa  bb", 96, true, false, {{0, 10}, {10, 4}}},
        {"abcdefghijklmnopqrstuvwxyz", 96, true, false, {{0, 10}, {10, 10}, {20, 6}}},
        {"abcdefghijklmnopqrstuvwxyz", 96, false, false, {{0, 26}}},
        {"ab cd\nefghijklmnopq", 96, true, false, {{0, 5}, {6, 10}, {16, 3}}},
        {"abc def", 26, true, false, {{0, 7}}},
        {"a b", 27, true, false, {{0, 1}, {1, 1}, {2, 1}}},
        {"one two three four", 96, true, true, {{0, 8}, {8, 6}, {14, 4}}},
        {"abc def", 42, true, true, {{0, 7}}},  // padding 14: wrap width 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.text << "' width " << c.width << " wrap "
                                        << c.wrap << " rounding " << c.rounding);
        // Rounding raises the effective padding to 14, so the 96-pixel box wraps at 96 - 28 - 4 =
        // 64 pixels, or 8 bytes, and "three four" no longer fits on one line.
        if (c.rounding) use_rounding();
        auto v = make_small(c.text, c.width);
        v->wrap = c.wrap;
        EXPECT_EQ(spans_of(*v), c.lines);
        // The rounding style is global, so without this the rows after a rounded one would be
        // measured with the larger padding. EXPECT_EQ does not leave the loop, so a mismatch still
        // gets here.
        use_plain();
    }
}

TEST_F(TextViewTest, ResultsViewGeometryWithAndWithoutRounding) {
    const int cw = char_width();
    const std::string report(200, 'x');
    struct Case {
        bool rounding;
        int padding, effective, visible, wrap_width;
    };
    // The wrap width is the box width less both effective paddings and 4 more: 720 - 12 - 4 = 704,
    // or 720 - 28 - 4 = 688 with rounding. Visible lines are the whole pitches between the
    // paddings: (360 - 12) / 17 gives 20, and (360 - 28) / 17 gives 19. Rounding lifts a padding
    // of 6 to 14 but leaves 20 alone.
    const std::vector<Case> cases = {
        {false, 6, 6, 20, 704},
        {true, 6, 14, 19, 688},
        {true, 20, 20, 18, 676},
        {false, 2, 2, 20, 712},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rounding << " padding " << c.padding);
        if (c.rounding) use_rounding();
        auto v = make_results(report);
        v->padding = c.padding;
        EXPECT_EQ(v->line_pitch(), 17);
        EXPECT_EQ(v->effective_padding(), c.effective);
        EXPECT_EQ(v->visible_lines(), c.visible);
        EXPECT_EQ(v->wrap_width(), c.wrap_width);
        // The glyph width is measured rather than assumed. The report has no spaces, so each line
        // is cut at the last whole glyph; glyphs of 6 pixels would give 704 / 6 = 117 bytes, then
        // the remaining 83.
        const int per_line = c.wrap_width / cw;
        Spans lines;
        for (int start = 0; start < 200; start += per_line)
            lines.emplace_back(start, std::min(per_line, 200 - start));
        EXPECT_EQ(spans_of(*v), lines);
        use_plain();
    }
}

TEST_F(TextViewTest, CursorLineIsTheFirstLineHoldingTheCursor) {
    auto v = make_small();
    std::vector<LineSpan> lines;
    v->layout(lines);
    // Offset 15 is both the end of the second line (5 + 10) and the start of the third, and the
    // earlier line wins. Offsets 4 and 22 are newlines and count to the line they end. A cursor
    // past the text, such as 99, falls to the last line.
    const std::vector<std::pair<int, int>> cases = {
        {0, 0}, {4, 0}, {5, 1}, {15, 1}, {16, 2}, {22, 2}, {23, 3}, {25, 3}, {99, 3},
    };
    for (auto [cursor, line] : cases)
        EXPECT_EQ(TextView::cursor_line(lines, cursor), line) << cursor;
}

// The free space is 84 pixels less 8 a byte. "abc" leaves 60, so centring adds 30 and right
// alignment 60. Eleven bytes need 88 pixels, more than there is, and the line then starts at the
// left padding instead of left of it.
TEST_F(TextViewTest, LineOriginFollowsJustificationForNarrowLines) {
    auto v = make_small();
    const Style none = v->styles->lookup("");
    struct Case {
        int justification;
        std::string line;
        int x;
    };
    // 84 pixels between the paddings
    const std::vector<Case> cases = {
        {0, "abc", 26},
        {1, "abc", 26 + 30},
        {2, "abc", 26 + 60},
        {7, "abc", 26 + 60},
        {1, "abcde", 26 + 22},
        {2, std::string(11, 'a'), 26},
        {1, std::string(10, 'a'), 26 + 2},
        {2, "", 26 + 84},
        {-1, "abc", 26 + 60},  // anything but 0 and 1 is right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.justification << " '" << c.line << "'");
        v->justification = c.justification;
        EXPECT_EQ(v->line_origin(none, c.line), c.x);
    }
}

TEST_F(TextViewTest, EventSequencesGiveTheirResultTextCursorAndTopLine) {
    // A row lists its starting state, the events in order and the state after the last one; the
    // consumed flag is checked for each event on its own.
    struct Case {
        const char* name;
        std::function<void(TextView&)> setup;
        std::vector<Ev> events;
        std::string text;
        int cursor, top_line;
        // Counts on_changed calls. Rows that leave it out therefore also require that moving,
        // scrolling and refused events do not report a change.
        int changed = 0;
    };
    // The returned function copies cursor and top, because it is stored in the table and runs long
    // after this call has ended. Focus is set since keys are refused without it.
    auto at = [](int cursor, int top = 0) {
        return [=](TextView& v) {
            v.has_focus = true;
            v.cursor = cursor;
            v.top_line = top;
        };
    };
    auto read_only = [](int cursor) {
        return [=](TextView& v) {
            v.has_focus = true;
            v.editable = false;
            v.cursor = cursor;
        };
    };
    auto limited = [](int cursor) {
        return [=](TextView& v) {
            v.has_focus = true;
            // Equals the length of the sample (4 + 1 + 17 + 1 + 2), so not one more byte fits.
            v.max_length = 25;
            v.cursor = cursor;
        };
    };
    const std::string s = sample;
    // Paragraphs of the sample start at 0, 5 and 23, with newlines at 4 and 22. Up and Down keep
    // the column within the paragraph, not the display line: 7 is column 2, so Up goes to 2 and
    // Down back to 7. From 20, column 15, Down meets a paragraph of 2 bytes and stops at 25. That
    // is the fourth display line, and with 3 visible the top line becomes 1.
    const std::vector<Case> cases = {
        {"keys need focus", [](TextView&) {}, {key(XK_Left, false), type("x", false)}, s, 0, 0},
        {"keys need sensitivity",
         [](TextView& v) {
             v.has_focus = true;
             v.sensitive = false;
         },
         {key(XK_Right, false)},
         s,
         0,
         0},
        {"Left stops at 0", at(1), {key(XK_Left), key(XK_Left)}, s, 0, 0},
        {"Right steps over the newline", at(3), {key(XK_Right), key(XK_Right)}, s, 5, 0},
        {"Right stops at the end", at(25), {key(XK_Right)}, s, 25, 1},
        {"Home goes to the paragraph start, not the display line", at(17), {key(XK_Home)}, s, 5, 0},
        {"End goes onto the paragraph's newline", at(6), {key(XK_End)}, s, 22, 0},
        {"End in the last paragraph goes to the end", at(23), {key(XK_End)}, s, 25, 1},
        {"Up and Down keep the byte column", at(7), {key(XK_Up), key(XK_Down)}, s, 7, 0},
        {"Down cuts the column at a shorter paragraph and scrolls",
         at(20),
         {key(XK_Down)},
         s,
         25,
         1},
        {"Up from the first paragraph changes nothing", at(2), {key(XK_Up)}, s, 2, 0},
        {"Down from the last paragraph changes nothing", at(24, 1), {key(XK_Down)}, s, 24, 1},
        {"moving up scrolls back to the cursor", at(25, 1), {key(XK_Up), key(XK_Up)}, s, 2, 0},
        {"Page Down stops with the last line at the bottom",
         at(0),
         {key(XK_Next), key(XK_Next)},
         s,
         0,
         1},
        {"Page Up stops at 0 and leaves the cursor", at(24, 1), {key(XK_Prior)}, s, 24, 0},
        {"Page keys move by whole pages within the limits",
         [](TextView& v) {
             v.has_focus = true;
             // Seven lines with 3 visible allow a top line of at most 4. The pages go 0, 3, then 4
             // instead of 6, and back by 3 to 1, while the cursor stays at 0.
             v.text = "a\nb\nc\nd\ne\nf\ng";
         },
         {key(XK_Next), key(XK_Next), key(XK_Prior)},
         "a\nb\nc\nd\ne\nf\ng",
         0,
         1},
        {"a view too flat for one line still shows the cursor's line",
         [](TextView& v) {
             v.has_focus = true;
             // Leaves 20 - 12 = 8 pixels between the paddings, less than one 16-pixel row.
             // Scrolling must still count one visible line, so Down to offset 5 on the second line
             // gives a top line of 1.
             v.y2 = v.y1 + 20;
         },
         {key(XK_Down)},
         s,
         5,
         1},
        {"read-only refuses editing keys but moves the cursor",
         read_only(2),
         {key(XK_Return, false), key(XK_KP_Enter, false), key(XK_Tab, false),
          key(XK_BackSpace, false), key(XK_Delete, false), type("x", false), key(XK_Right)},
         s,
         3,
         0},
        {"typing inserts at the cursor", at(0), {type("Z")}, "Z" + s, 1, 0, 1},
        {"only printable bytes are inserted", at(0), {type("a\tb")}, "ab" + s, 2, 0, 1},
        {"a control byte first is refused", at(0), {type("\x1b", false), type("", false)}, s, 0, 0},
        {"Return and keypad Enter insert newlines",
         at(2),
         {key(XK_Return), key(XK_KP_Enter)},
         "ab\n\ncd\nefghijklmnopqrstu\nxy",
         4,
         0,
         2},
        {"Return is refused without accepts_return",
         [](TextView& v) {
             v.has_focus = true;
             v.accepts_return = false;
         },
         {key(XK_Return, false)},
         s,
         0,
         0},
        {"Tab inserts a tab byte", at(1), {key(XK_Tab)}, "a\tbcd\nefghijklmnopqrstu\nxy", 2, 0, 1},
        {"Tab is refused without accepts_tab",
         [](TextView& v) {
             v.has_focus = true;
             v.accepts_tab = false;
         },
         {key(XK_Tab, false)},
         s,
         0,
         0},
        {"at the length limit Return and Tab change and fire nothing",
         limited(3),
         {key(XK_Return), key(XK_Tab)},
         s,
         3,
         0,
         0},
        {"at the length limit typing changes nothing but fires",
         limited(3),
         {type("q")},
         s,
         3,
         0,
         1},
        {"Backspace at 0 changes and fires nothing", at(0), {key(XK_BackSpace)}, s, 0, 0, 0},
        {"Backspace joins paragraphs",
         at(5),
         {key(XK_BackSpace)},
         "abcdefghijklmnopqrstu\nxy",
         4,
         0,
         1},
        {"Delete at the end changes and fires nothing", at(25, 1), {key(XK_Delete)}, s, 25, 1, 0},
        {"Delete removes the byte at the cursor without scrolling",
         at(0, 2),
         {key(XK_Delete)},
         "bcd\nefghijklmnopqrstu\nxy",
         0,
         2,
         1},
        {"Backspace scrolls to the cursor",
         at(1, 2),
         {key(XK_BackSpace)},
         "bcd\nefghijklmnopqrstu\nxy",
         0,
         0,
         1},
        {"keys nobody handles are offered on", at(0), {key(XK_F1, false)}, s, 0, 0},
        {"a press picks the nearer boundary of its row",
         [](TextView&) {},
         {press(26 + 2 * 8 + 5, 158 + 16 + 3)},
         s,
         8,
         0},
        {"a press half-way goes to the lower boundary",
         [](TextView&) {},
         {press(26 + 2 * 8 + 4, 158 + 16)},
         s,
         7,
         0},
        {"a press left of the text goes to the line start",
         [](TextView&) {},
         {press(21, 158 + 32)},
         s,
         15,
         0},
        {"a press in the top margin lands on the top line", at(0, 1), {press(100, 153)}, s, 14, 1},
        {"a press counts rows from the top line", at(0, 1), {press(40, 158 + 32)}, s, 25, 1},
        {"rows are 16 pixels apart without a font",
         [](TextView&) {},
         {press(40, 158 + 31)},
         s,
         7,
         0},
        {"a press below the last line lands on the last line",
         [](TextView& v) { v.text = "ab\ncd"; },
         {press(100, 205)},
         "ab\ncd",
         5,
         0},
        {"presses with other buttons or outside are refused",
         [](TextView&) {},
         {press(50, 170, false, 3), press(19, 170, false), key(XK_Right, false)},
         s,
         0,
         0},
        {"an insensitive view refuses presses",
         [](TextView& v) { v.sensitive = false; },
         {press(50, 170, false)},
         s,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh view for each row, so focus, cursor and scroll position cannot leak from one row
        // into the next.
        auto v = make_small();
        int changed = 0;
        // Set after make_small has filled in the text, and the setups write fields directly, so
        // the count covers the events alone.
        v->on_changed = [&] { ++changed; };
        c.setup(*v);
        for (size_t i = 0; i < c.events.size(); ++i) {
            const Ev& ev = c.events[i];
            // A press becomes a row, then a byte. At (47, 177) the row is (177 - 158) / 16 = 1,
            // whose line starts at 5; 21 pixels into the text is nearer to boundary 3 than 2, so
            // the cursor is 8. At 20 pixels, exactly half-way, boundary 2 wins and the cursor is
            // 7.
            bool got = ev.kind == Ev::Key ? v->on_key(ev.code, ev.typed)
                                          : v->on_press(ev.x, ev.y, ev.code);
            EXPECT_EQ(got, ev.consumed) << "event " << i;
        }
        EXPECT_EQ(v->text, c.text);
        EXPECT_EQ(v->cursor, c.cursor);
        EXPECT_EQ(v->top_line, c.top_line);
        EXPECT_EQ(changed, c.changed);
    }
}

TEST_F(TextViewTest, PressSetsFocusAndSetTextResets) {
    auto v = make_small();
    EXPECT_FALSE(v->has_focus);
    EXPECT_TRUE(v->on_press(30, 160, 1));
    EXPECT_TRUE(v->has_focus);
    // A press outside the box is refused but does not take the focus away; the view leaves that to
    // its caller.
    EXPECT_FALSE(v->on_press(5, 5, 1));
    EXPECT_TRUE(v->has_focus);

    // Values that set_text must overwrite: the old cursor and top line would lie outside the new
    // text, which is itself cut to max_length.
    v->cursor = 20;
    v->top_line = 2;
    v->max_length = 6;
    int changed = 0;
    v->on_changed = [&] { ++changed; };
    v->set_text("0123456789");
    EXPECT_EQ(v->text, "012345");
    EXPECT_EQ(v->cursor, 0);
    EXPECT_EQ(v->top_line, 0);
    // Replacing the text from code is not an edit, so the callback stays silent.
    EXPECT_EQ(changed, 0);

    v->visible = false;
    EXPECT_FALSE(v->on_press(30, 160, 1));
}

TEST_F(TextViewTest, NewViewDefaults) {
    // SetUp has cleared app_theme, so the colours checked first are the ones used without a theme.
    std::unique_ptr<TextView> v(text_view_new(20, 152, 740, 512));
    EXPECT_EQ(v->class_name, "GtkTextView");
    EXPECT_EQ(v->text.size(), 210u);
    EXPECT_EQ(v->text.substr(0, 45), "The quick brown fox jumps over the lazy dog.\n");
    EXPECT_TRUE(v->editable);
    EXPECT_TRUE(v->wrap);
    EXPECT_EQ(v->padding, 6);
    EXPECT_EQ(v->base_rgb, (Rgb{255, 255, 255}));
    EXPECT_EQ(v->insensitive_base_rgb, (Rgb{235, 235, 235}));
    EXPECT_EQ(v->focus_border_rgb, (Rgb{60, 120, 200}));
    EXPECT_EQ(v->insensitive_text_rgb, (Rgb{140, 140, 140}));
    EXPECT_EQ(v->cursor_rgb, (Rgb{20, 20, 20}));

    const Theme& t = theme_table[7];
    // Must be set before the next view is made, because the colours are read from the view
    // straight after creation. TearDown clears it again.
    app_theme = &t;
    std::unique_ptr<TextView> themed(text_view_new(0, 0, 100, 100));
    // Looks up a theme colour by index. With a theme the normal and insensitive bases share entry
    // 2, whereas without one they differ.
    auto rgb = [&](int i) { return Rgb{t.colors[i].r, t.colors[i].g, t.colors[i].b}; };
    EXPECT_EQ(themed->base_rgb, rgb(2));
    EXPECT_EQ(themed->insensitive_base_rgb, rgb(2));
    EXPECT_EQ(themed->focus_border_rgb, rgb(3));
    EXPECT_EQ(themed->insensitive_text_rgb, rgb(6));
    EXPECT_EQ(themed->cursor_rgb, rgb(1));
}

TEST_F(TextViewTest, PaintDrawsOutlineTextAndTheCaretOnItsLine) {
    const Rgb border{60, 60, 60}, fg{20, 20, 20}, grey{140, 140, 140}, red{255, 0, 0};
    const int cw = char_width();
    auto v = make_results("hello\nworld");
    // Red occurs nowhere else in the view, so counting red pixels finds the caret alone.
    v->cursor_rgb = red;
    v->cursor = 8;  // "wo|rld"

    v->paint();
    EXPECT_EQ(pixel_at(400, 152), pixel(border));
    EXPECT_EQ(count_pixels(26, 158, 5 * cw, 34, fg) > 0, true);
    // No caret without focus. The area is 721 by 361 because both edges of the box, 20 to 740 and
    // 152 to 512, are included.
    EXPECT_EQ(count_pixels(20, 152, 721, 361, red), 0);
    // rows 17 pixels apart below the 6-pixel padding
    EXPECT_EQ(ink_box(21, 158, 718, 17, fg), text_ink(26, 158 + font()->ascent, "hello"));
    EXPECT_EQ(ink_box(21, 175, 718, 17, fg), text_ink(26, 175 + font()->ascent, "world"));

    v->has_focus = true;
    v->paint();
    // Reads a column one pixel wide across the top edge: the focused outline is two pixels thick.
    EXPECT_EQ(count_pixels(400, 150, 1, 5, v->focus_border_rgb), 2);
    // second row: y 152 + 6 + 17, the caret runs from one below to three above the next row
    // (the shared GC keeps the outline's width, so the caret line may be two pixels wide)
    const int x = 26 + 2 * cw;
    // The row spans 175 to 191, so the caret covers 176 to 189, 14 pixels. Asking for 13 leaves
    // room for an end point that is not drawn.
    EXPECT_GE(count_pixels(x, 176, 1, 14, red), 13);
    // Covers x - 4 to x - 2 and leaves out x - 1, the column a caret two pixels wide may also
    // fill.
    EXPECT_EQ(count_pixels(x - 4, 152, 3, 361, red), 0);
    EXPECT_EQ(count_pixels(x + 1, 152, 3, 361, red), 0);
    EXPECT_EQ(count_pixels(x, 152, 1, 24, red) + count_pixels(x, 190, 1, 100, red), 0);

    // a cursor at a wrap point shows at the end of the earlier line
    const std::string report(200, 'x');
    const int per_line = 704 / cw;
    v->set_text(report);
    // Has to follow set_text, which puts the cursor back to 0. This offset is the end of the first
    // line and the start of the second at once.
    v->cursor = per_line;
    v->paint();
    EXPECT_GE(count_pixels(26 + per_line * cw, 159, 1, 14, red), 13);
    EXPECT_EQ(count_pixels(20, 175, 721, 300, red), 0);

    // hidden caret, then insensitive: grey text on the insensitive base, no caret
    v->cursor_visible = false;
    v->paint();
    EXPECT_EQ(count_pixels(20, 152, 721, 361, red), 0);
    // Shown again first, so that the missing caret below is due to the insensitive state and not
    // to this flag.
    v->cursor_visible = true;
    v->sensitive = false;
    v->paint();
    EXPECT_EQ(count_pixels(20, 152, 721, 361, red), 0);
    EXPECT_EQ(count_pixels(26, 158, 720 - 12, 17, fg), 0);
    EXPECT_GT(count_pixels(26, 158, 720 - 12, 17, grey), 0);
    // This point is in the ninth row, below the report's last line, so it shows bare background.
    EXPECT_EQ(pixel_at(400, 300), pixel(v->insensitive_base_rgb));
}

TEST_F(TextViewTest, PaintShowsLinesFromTheTopLine) {
    const Rgb fg{20, 20, 20};
    auto v = make_results("first\nsecond\nthird");
    // Written directly: all three lines would fit, yet paint starts from this line without pulling
    // it back.
    v->top_line = 2;
    v->paint();
    // only "third" is drawn, in the first row
    EXPECT_GT(count_pixels(26, 158, 100, 17, fg), 0);
    EXPECT_EQ(count_pixels(26, 175, 100, 300, fg), 0);
}
