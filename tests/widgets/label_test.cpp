/*
 * Checks a text label by its fields, by the lines it lays out and by the pixels it paints.
 * layout_lines first removes the mnemonic markers and then wraps; paint places the resulting block
 * by xalign and yalign and draws the lines that end within y2. Selection offsets count bytes of
 * the text as written, markers included, and the highlight appears only when the layout gives a
 * single line. Expected places follow from a padding of 2 pixels, a cell width and a line pitch of
 * the font height plus 2. Colours are expected right after creation, so a theme must be set first.
 */
#include <memory>
#include <vector>

#include "app/theme.h"
#include "tests/widgets/widget_fixture.h"
#include "toolkit/render/text.h"
#include "toolkit/widgets/label.h"

namespace {

using Lines = std::vector<std::string>;

class LabelTest : public WidgetTest {
  protected:
    // label_new takes neither a left edge nor a height: the box starts at x 20 and is 22 tall, so
    // the defaults give (20, 20)-(320, 42). The caller owns the result.
    std::unique_ptr<Label> make(const char* text, int y = 20, int width = 300) {
        return std::unique_ptr<Label>(label_new(text, y, width));
    }
};

}  // namespace

TEST_F(LabelTest, NewLabelSitsAtTheLeftMarginWithThemeColours) {
    auto label = make("Top N:", 17, 115);
    EXPECT_EQ(label->class_name, "GtkLabel");
    EXPECT_EQ(label->text, "Top N:");
    // The right edge is 20 + 115 and the bottom 17 + 22.
    EXPECT_EQ((std::vector<int>{label->x1, label->y1, label->x2, label->y2}),
              (std::vector<int>{20, 17, 135, 39}));
    // -1 at both ends stands for no selection.
    EXPECT_EQ(label->selection_start, -1);
    EXPECT_EQ(label->selection_end, -1);
    EXPECT_EQ(label->insensitive_rgb, (Rgb{140, 140, 140}));
    EXPECT_EQ(label->selection_rgb, (Rgb{160, 190, 230}));
    EXPECT_EQ(label->window, win->window);
    EXPECT_EQ(label->styles, &win->styles);

    const Theme& t = theme_table[5];
    app_theme = &t;
    auto themed = make("x");
    EXPECT_EQ(themed->insensitive_rgb, (Rgb{t.colors[6].r, t.colors[6].g, t.colors[6].b}));
    EXPECT_EQ(themed->selection_rgb, (Rgb{t.colors[2].r, t.colors[2].g, t.colors[2].b}));
}

TEST_F(LabelTest, LayoutRemovesMnemonicsAndWrapsWholeWords) {
    // Without a font a byte is 8 pixels: a box 84 wide holds 10 bytes a line (padding 2),
    // 7 with rounding (padding 14).
    use_no_font();
    struct Case {
        const char* text;
        bool mnemonic, wrap, rounding;
        Lines lines;
    };
    // With 10 bytes a line, "one two" plus " three" would need 13, so the line breaks, while
    // "three four" fits exactly. A word longer than the line stays whole on its own line. The
    // space at a break is dropped, but double and trailing spaces within a line are kept. In
    // "abcdefghij " the trailing space no longer fits and opens an empty last line. A doubled
    // marker leaves one "&", and a lone one disappears even at the end.
    const std::vector<Case> cases = {
        {"", true, false, false, {""}},
        {"", true, true, false, {""}},
        {"Save && Quit", true, false, false, {"Save & Quit"}},
        {"&File", true, false, false, {"File"}},
        {"Trail&", true, false, false, {"Trail"}},
        {"&File", false, false, false, {"&File"}},
        {"a\nb", true, false, false, {"a\nb"}},
        {"one two three four five six", true, false, false, {"one two three four five six"}},
        {"one two three four", true, true, false, {"one two", "three four"}},
        {"one two three four", true, true, true, {"one two", "three", "four"}},
        {"abc defg", true, true, true, {"abc", "defg"}},  // 64 pixels: padding on both sides
        {"a verylongwordhere b", true, true, false, {"a", "verylongwordhere", "b"}},
        {"ends in space ", true, true, false, {"ends in", "space "}},
        {"abcdefghij ", true, true, false, {"abcdefghij", ""}},
        {"a  b", true, true, false, {"a  b"}},
        {"x &&y", true, true, false, {"x &y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "'" << c.text << "' wrap " << c.wrap << " rounding " << c.rounding);
        if (c.rounding) use_rounding();
        auto label = make(c.text, 20, 84);
        // These can be set after creation because the layout is worked out on each call.
        label->use_mnemonic = c.mnemonic;
        label->wrap = c.wrap;
        EXPECT_EQ(label->layout_lines(label->styles->lookup("")), c.lines);
        use_plain();
    }
}

TEST_F(LabelTest, SetTextDropsTheSelection) {
    auto label = make("Hello");
    // Offsets 1 to 3 would also be valid in "Bye", so the reset cannot be mistaken for clamping to
    // a shorter text.
    label->selection_start = 1;
    label->selection_end = 3;
    label->set_text("Bye");
    EXPECT_EQ(label->text, "Bye");
    EXPECT_EQ(label->selection_start, -1);
    EXPECT_EQ(label->selection_end, -1);
}

TEST_F(LabelTest, PaintPlacesLinesByAlignment) {
    const Rgb fg{20, 20, 20};
    const int cw = char_width();
    const int lh = font_height(font()) + 2;
    // The free space is multiplied by the alignment. With 7-pixel cells 296 - 14 = 282 pixels are
    // free, so xalign 0.5 gives 22 + 141 = 163. With a pitch of 15, yalign 0.5 gives 20 + 7 / 2 =
    // 23.
    struct Case {
        double xalign, yalign;
        int left, top;  // where the single line "Hi" is drawn
    };
    // box (20, 20)-(320, 42): 296 pixels free beside the padding, 22 - lh above
    const std::vector<Case> cases = {
        {0.0, 0.5, 22, 20 + (22 - lh) / 2},
        {0.0, 0.0, 22, 20},
        {1.0, 1.0, 22 + 296 - 2 * cw, 20 + 22 - lh},
        {0.5, 0.5, 22 + (296 - 2 * cw) / 2, 20 + (22 - lh) / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.xalign << "," << c.yalign);
        XClearWindow(win->display, win->window);
        auto label = make("Hi");
        label->xalign = c.xalign;
        label->yalign = c.yalign;
        label->paint();
        // all ink lies in the cell box of the line
        EXPECT_GT(count_pixels(c.left, c.top, 2 * cw, lh, fg), 0);
        // Equal counts for the wide area and the line's own cells mean that no ink fell outside
        // them.
        EXPECT_EQ(count_pixels(0, 0, 760, 60, fg), count_pixels(c.left, c.top, 2 * cw, lh, fg));
        EXPECT_EQ(ink_box(0, 0, 760, 60, fg), text_ink(c.left, c.top + font()->ascent, "Hi"));
    }
}

TEST_F(LabelTest, PaintDrawsOnlyTheLinesThatFitAboveTheBottom) {
    const Rgb fg{20, 20, 20};
    const int lh = font_height(font()) + 2;
    auto label = make("aaaa bbbb cccc", 100, 40);
    label->wrap = true;
    label->yalign = 0.0;
    // The second line ends exactly on y2 and still counts as fitting.
    label->y2 = label->y1 + 2 * lh;  // room for two of the three lines
    // Stops the test if the words do not wrap one to a line, since the strips below would then
    // mean nothing.
    ASSERT_EQ(label->layout_lines(label->styles->lookup("")).size(), 3u);
    label->paint();
    EXPECT_GT(count_pixels(20, 100, 40, lh, fg), 0);
    EXPECT_GT(count_pixels(20, 100 + lh, 40, lh, fg), 0);
    EXPECT_EQ(count_pixels(20, 100 + 2 * lh, 40, lh + 10, fg), 0);

    // a box shorter than one line draws nothing
    XClearWindow(win->display, win->window);
    // One pixel short of a full line is enough to leave it out altogether; no line is drawn in
    // part.
    label->y2 = label->y1 + lh - 1;
    label->paint();
    EXPECT_EQ(count_pixels(0, 80, 200, 60, fg), 0);
}

TEST_F(LabelTest, InsensitiveTextIsGrey) {
    const Rgb fg{20, 20, 20}, grey{140, 140, 140};
    auto label = make("Insensitive text");
    label->paint();
    EXPECT_GT(count_pixels(20, 20, 300, 22, fg), 0);
    EXPECT_EQ(count_pixels(20, 20, 300, 22, grey), 0);

    XClearWindow(win->display, win->window);
    label->sensitive = false;
    label->paint();
    EXPECT_EQ(count_pixels(20, 20, 300, 22, fg), 0);
    EXPECT_GT(count_pixels(20, 20, 300, 22, grey), 0);

    // invisible: nothing at all
    XClearWindow(win->display, win->window);
    label->visible = false;
    label->paint();
    EXPECT_EQ(count_pixels(20, 20, 300, 22, grey), 0);
}

TEST_F(LabelTest, SelectionHighlightCoversTheSelectedBytesOfOneLine) {
    const int cw = char_width();
    const int lh = font_height(font()) + 2;
    auto label = make("&Hello");  // offsets count the '&' marker too
    label->selectable = true;
    label->selection_start = 1;
    label->selection_end = 3;
    label->paint();
    const int top = 20 + (22 - lh) / 2;
    const Rgb sel = label->selection_rgb;
    // pre is "&" (one cell), sel is "He" (two cells) of the written text
    EXPECT_GT(count_pixels(22 + cw, top + 1, 2 * cw, lh - 2, sel), 0);
    // Letters are painted over the highlight, so the pixels of the two colours together must fill
    // the whole rectangle.
    EXPECT_EQ(count_pixels(22 + cw, top + 1, 2 * cw, lh - 2, sel) +
                  count_pixels(22 + cw, top + 1, 2 * cw, lh - 2, Rgb{20, 20, 20}),
              2 * cw * (lh - 2));
    EXPECT_EQ(count_pixels(0, 0, 760, 60, sel),
              count_pixels(22 + cw, top + 1, 2 * cw, lh - 2, sel));

    // a selection running past the end is cut there; one starting past the end shows nothing
    XClearWindow(win->display, win->window);
    label->selection_end = 50;
    label->paint();
    // The written text has 6 bytes, so the end at 50 is cut to 6 and bytes 1 to 5 give five cells.
    EXPECT_EQ(count_pixels(0, 0, 760, 60, sel),
              count_pixels(22 + cw, top + 1, 5 * cw, lh - 2, sel));
    EXPECT_GT(count_pixels(22 + 5 * cw, top + 1, cw, lh - 2, sel), 0);
    XClearWindow(win->display, win->window);
    // Beyond the 6 bytes of the text, so nothing is left to highlight.
    label->selection_start = 10;
    label->paint();
    EXPECT_EQ(count_pixels(0, 0, 760, 60, sel), 0);

    // not selectable, wrapped onto several lines, or after set_text: no highlight
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        XClearWindow(win->display, win->window);
        label->selection_start = 1;
        label->selection_end = 3;
        if (step == 0) {
            label->selectable = false;
        } else if (step == 1) {
            // Selecting is allowed again after step 0, so the wrapping alone must hide the
            // highlight here. The offsets are set once more below because set_text has just
            // dropped them.
            label->selectable = true;
            label->set_text("&Hello there");
            label->selection_start = 1;
            label->selection_end = 3;
            label->wrap = true;
            // Eight cells less the padding cannot hold the 11 bytes of "Hello there", but they do
            // hold either word.
            label->x2 = label->x1 + 8 * cw;
            ASSERT_EQ(label->layout_lines(label->styles->lookup("")).size(), 2u);
        } else {
            // The text fits on one line again even in the narrow box, so the highlight is missing
            // only because set_text dropped the offsets set at the top of the loop.
            label->set_text("&Hello");
        }
        label->paint();
        EXPECT_EQ(count_pixels(0, 0, 760, 60, sel), 0);
    }
}

TEST_F(LabelTest, WithoutAFontTheHighlightUsesThePitchOf14) {
    use_no_font();
    auto label = make("Hello", 20, 300);
    label->selectable = true;
    label->selection_start = 1;
    label->selection_end = 3;
    label->paint();
    // one line of pitch 14 centred in 22 starts at y 24; the highlight is its rows 1..12
    EXPECT_EQ(ink_box(0, 0, 760, 60, label->selection_rgb), (Ink{22 + 8, 25, 22 + 24 - 1, 36}));
}

TEST_F(LabelTest, BlockTallerThanTheBoxStartsAboveItByTheTruncatedOffset) {
    const int lh = font_height(font()) + 2;
    // three lines in 22 pixels, centred: the block starts trunc((22 - 3 lh) / 2) above y1
    auto centred = make("aaaa bbbb cccc", 100, 40);
    centred->wrap = true;
    ASSERT_EQ(centred->layout_lines(centred->styles->lookup("")).size(), 3u);
    // With a pitch of 15, (22 - 45) * 0.5 = -11.5 is cut towards zero to -11, so the block starts
    // at 89; rounding down would give 88. Its lines end at 104, 119 and 134, and the last is
    // beyond y2 = 122.
    const int top = 100 + static_cast<int>((22 - 3 * lh) * 0.5);
    ASSERT_LT(top, 100);
    centred->paint();
    // Keeps a copy of the picture before the window is cleared for the second label.
    const std::vector<unsigned long> got = grab(20, 70, 40, 60);

    // the same lines laid from that top: only those whose bottom stays within y2 are drawn
    XClearWindow(win->display, win->window);
    auto placed = make("aaaa bbbb cccc", top, 40);
    placed->wrap = true;
    // With no vertical alignment the block starts right at y1, which is the computed top. y2 is
    // then moved to the first label's bottom, so both labels cut off the same lines.
    placed->yalign = 0.0;
    placed->y2 = 122;
    placed->paint();
    EXPECT_EQ(got, grab(20, 70, 40, 60));
}
