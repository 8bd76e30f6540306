// Text measurement, cutting and the button caption.
#include <gtest/gtest.h>

#include <string>

#include "tests/render/x_fixture.h"
#include "toolkit/render/geometry.h"
#include "toolkit/render/rounded_style.h"
#include "toolkit/render/style.h"
#include "toolkit/render/text.h"

// The caption has 14 bytes, so 112 pixels hold it whole. At 111 the dots take 24 and the remaining
// 87 hold ten bytes of 8, giving "Scan proce...".
TEST(Ellipsize, CutsByBytesWithoutAFont) {
    const Style plain;  // no font: 8 pixels a byte, "..." is 24
    struct Case {
        std::string text;
        int max_width;
        std::string out;
    } cases[] = {
        {"Scan processes", 112, "Scan processes"},  // exactly fits
        {"Scan processes", 111, "Scan proce..."},
        {"Scan processes", 40, "Sc..."},
        {"Scan processes", 24, "..."},  // only the dots fit
        {"Scan processes", 23, "Sc"},   // below the dots: longest prefix, no dots
        {"Scan processes", 7, ""},
        {"Scan processes", 0, ""},
        {"Scan processes", -5, ""},
        {"", 10, ""},
        {"\xe2\x96\xb2 up", 20, "\xe2\x96"},  // bytes, so a character may be cut
    };
    for (const Case& c : cases)
        EXPECT_EQ(ellipsize(plain, c.text, c.max_width), c.out) << c.text << " in " << c.max_width;
    EXPECT_EQ(text_width(nullptr, "abc"), 24);
}

class Text : public XTest {
  protected:
    XFontStruct* font = nullptr;
    int cw = 0;  // the fixed font's cell width

    void SetUp() override {
        XTest::SetUp();
        font = load_font(dpy, "-misc-fixed-medium-r-normal--13-*");
        ASSERT_NE(font, nullptr);
        // Equal smallest and largest advances mean a monospaced font, so the tests below can write
        // each expected width as a multiple of cw.
        ASSERT_EQ(font->min_bounds.width, font->max_bounds.width);
        cw = font->max_bounds.width;
    }
};

TEST_F(Text, WidthsComeFromTheFont) {
    EXPECT_EQ(font_height(font), font->ascent + font->descent);
    EXPECT_EQ(font_height(nullptr), 0);
    EXPECT_EQ(text_width(font, "Scan"), 4 * cw);
    EXPECT_EQ(text_width(font, "Scan"), 4 * cw);  // from the cache
    EXPECT_EQ(text_width(font, ""), 0);

    Style s;
    s.font = font;
    // Five cells of text and three of dots fill the eight exactly. The next check is one pixel
    // short of the dots, so two plain cells remain.
    EXPECT_EQ(ellipsize(s, "Scan processes", 8 * cw), "Scan ...");
    EXPECT_EQ(ellipsize(s, "Scan processes", 3 * cw - 1), "Sc");
}

TEST_F(Text, WidthCacheKeepsFontIdAndTextApart) {
    // Two fonts whose ids are 1 and 12: "1" + "2x" and "12" + "x" must not share a width.
    XFontStruct narrow = *font, wide = *font;
    // Without per_char, Xlib takes every glyph's width from the bounds, so the widths set below
    // decide the result: two glyphs of 5 make 10, one of 7 makes 7. The ids are made up, so these
    // copies serve for measuring only, never for drawing.
    narrow.per_char = nullptr;
    wide.per_char = nullptr;
    narrow.fid = 1;
    wide.fid = 12;
    narrow.min_bounds.width = narrow.max_bounds.width = 5;
    wide.min_bounds.width = wide.max_bounds.width = 7;
    EXPECT_EQ(text_width(&narrow, "2x"), 10);
    EXPECT_EQ(text_width(&wide, "x"), 7);
    // Asked again after the wide font's entry went in, to show that it did not replace this one.
    EXPECT_EQ(text_width(&narrow, "2x"), 10);
}

TEST_F(Text, ButtonLabelIsCutAndCentred) {
    const Rgb bg{30, 30, 30}, fg{250, 250, 250};
    Style s;
    s.font = font;
    s.fg = word_of(fg);
    const int m = content_padding(font);
    ASSERT_EQ(m, 14);
    // Centres ascent plus descent in the 30-pixel box that starts at y 5. With an ascent of 11 and
    // a descent of 2 this is 5 + 39 / 2 = 24.
    const int baseline = 5 + (30 + font->ascent - font->descent) / 2;
    // The second box leaves exactly six cells between its two paddings of 14, so three letters and
    // the dots fill it and the text starts right at the padding.
    struct Case {
        int x2;             // box (10, 5)-(x2, 35)
        std::string text;   // caption
        std::string shown;  // what must appear
        int x;              // where it starts
    } cases[] = {
        {210, "OK", "OK", 10 + (200 - 2 * cw) / 2},
        {10 + 28 + 6 * cw, "Scan processes", "Sca...", 10 + 14},
    };
    for (const Case& c : cases) {
        Window label = make_window(0, 0, 240, 40, bg);
        // Placed below the label window, since a window lying over another would show up in its
        // read-back.
        Window expected = make_window(0, 50, 240, 40, bg);
        draw_button_label(dpy, label, gc, s, 10, 5, c.x2, 35, c.text);
        // The reference sets font and colour itself, because make_window left the shared gc's
        // foreground at bg.
        XSetFont(dpy, gc, font->fid);
        XSetForeground(dpy, gc, s.fg);
        XDrawString(dpy, expected, gc, c.x, baseline, c.shown.data(), int(c.shown.size()));
        EXPECT_EQ(read_area(label, 0, 0, 240, 40), read_area(expected, 0, 0, 240, 40)) << c.text;
    }

    // no font or no text: nothing drawn
    Window empty = make_window(0, 100, 240, 40, bg);
    const auto before = read_area(empty, 0, 0, 240, 40);
    draw_button_label(dpy, empty, gc, Style{}, 10, 5, 210, 35, "OK");
    draw_button_label(dpy, empty, gc, s, 10, 5, 210, 35, "");
    EXPECT_EQ(read_area(empty, 0, 0, 240, 40), before);
}
