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
    std::unique_ptr<Label> make(const char* text, int y = 20, int width = 300) {
        return std::unique_ptr<Label>(label_new(text, y, width));
    }
};

}  // namespace

TEST_F(LabelTest, NewLabelSitsAtTheLeftMarginWithThemeColours) {
    auto label = make("Top N:", 17, 115);
    EXPECT_EQ(label->class_name, "GtkLabel");
    EXPECT_EQ(label->text, "Top N:");
    EXPECT_EQ((std::vector<int>{label->x1, label->y1, label->x2, label->y2}),
              (std::vector<int>{20, 17, 135, 39}));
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
        {"a verylongwordhere b", true, true, false, {"a", "verylongwordhere", "b"}},
        {"ends in space ", true, true, false, {"ends in", "space "}},
        {"abcdefghij ", true, true, false, {"abcdefghij", ""}},
        {"a  b", true, true, false, {"a  b"}},
        {"x &&y", true, true, false, {"x &y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.text << "' wrap " << c.wrap << " rounding " << c.rounding);
        if (c.rounding) use_rounding();
        auto label = make(c.text, 20, 84);
        label->use_mnemonic = c.mnemonic;
        label->wrap = c.wrap;
        EXPECT_EQ(label->layout_lines(label->styles->lookup("")), c.lines);
        use_plain();
    }
}

TEST_F(LabelTest, SetTextDropsTheSelection) {
    auto label = make("Hello");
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
        EXPECT_EQ(count_pixels(0, 0, 760, 60, fg), count_pixels(c.left, c.top, 2 * cw, lh, fg));
    }
}

TEST_F(LabelTest, PaintDrawsOnlyTheLinesThatFitAboveTheBottom) {
    const Rgb fg{20, 20, 20};
    const int lh = font_height(font()) + 2;
    auto label = make("aaaa bbbb cccc", 100, 40);
    label->wrap = true;
    label->yalign = 0.0;
    label->y2 = label->y1 + 2 * lh;  // room for two of the three lines
    ASSERT_EQ(label->layout_lines(label->styles->lookup("")).size(), 3u);
    label->paint();
    EXPECT_GT(count_pixels(20, 100, 40, lh, fg), 0);
    EXPECT_GT(count_pixels(20, 100 + lh, 40, lh, fg), 0);
    EXPECT_EQ(count_pixels(20, 100 + 2 * lh, 40, lh + 10, fg), 0);

    // a box shorter than one line draws nothing
    XClearWindow(win->display, win->window);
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
    EXPECT_EQ(count_pixels(22 + cw, top + 1, 2 * cw, lh - 2, sel) +
                  count_pixels(22 + cw, top + 1, 2 * cw, lh - 2, Rgb{20, 20, 20}),
              2 * cw * (lh - 2));
    EXPECT_EQ(count_pixels(0, 0, 760, 60, sel), count_pixels(22 + cw, top + 1, 2 * cw, lh - 2, sel));

    // a selection running past the end is cut there; one starting past the end shows nothing
    XClearWindow(win->display, win->window);
    label->selection_end = 50;
    label->paint();
    EXPECT_EQ(count_pixels(0, 0, 760, 60, sel), count_pixels(22 + cw, top + 1, 5 * cw, lh - 2, sel));
    EXPECT_GT(count_pixels(22 + 5 * cw, top + 1, cw, lh - 2, sel), 0);
    XClearWindow(win->display, win->window);
    label->selection_start = 10;
    label->paint();
    EXPECT_EQ(count_pixels(0, 0, 760, 60, sel), 0);

    // not selectable, or after set_text: no highlight
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        XClearWindow(win->display, win->window);
        if (step == 0) {
            label->selectable = false;
        } else {
            label->selectable = true;
            label->set_text("&Hello");
        }
        label->paint();
        EXPECT_EQ(count_pixels(0, 0, 760, 60, sel), 0);
    }
}
