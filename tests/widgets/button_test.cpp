/*
 * Checks how a push button turns mouse and key events into clicks, which points count as inside
 * it, and what it paints. The event tests call the handlers directly and compare two results: the
 * return value, which says whether the event was consumed, and a counter that on_clicked raises.
 * The paint tests draw into the fixture's window and read the pixels back. Most coordinates follow
 * from the box that make() gives, x 20 to 180 and y 82 to 116, so moving that box means reworking
 * the tables.
 */
#include <X11/keysym.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "tests/widgets/widget_fixture.h"
#include "toolkit/widgets/button.h"

namespace {

// One event for the button and whether it must be consumed.
struct Ev {
    enum Kind { Press, Release, Key } kind;
    // Key events leave the position at 0, 0, because on_key takes only the keysym.
    int x = 0, y = 0;
    int code = 1;  // mouse button or keysym
    bool consumed = true;
};

// An event that must be refused is written with consumed false, as in press(181, 99, false), one
// pixel past the right edge at 180.
Ev press(int x, int y, bool consumed = true, int button = 1) {
    return Ev{Ev::Press, x, y, button, consumed};
}
Ev release(int x, int y, bool consumed = true, int button = 1) {
    return Ev{Ev::Release, x, y, button, consumed};
}
Ev key(int keysym, bool consumed = true) { return Ev{Ev::Key, 0, 0, keysym, consumed}; }

class ButtonTest : public WidgetTest {
  protected:
    // The unique_ptr takes over the raw pointer from button_new, so the button is deleted when the
    // test or the loop pass ends.
    std::unique_ptr<Button> make() {
        return std::unique_ptr<Button>(button_new("Scan processes", 20, 160));
    }
};

}  // namespace

TEST_F(ButtonTest, NewButtonHasTheFixedRow) {
    auto b = make();
    EXPECT_EQ(b->class_name, "GtkButton");
    EXPECT_EQ(b->text, "Scan processes");
    // Only x and the width are passed in: the right edge is 20 + 160 = 180, while rows 82 and 116
    // come from button_new itself.
    EXPECT_EQ((std::vector<int>{b->x1, b->y1, b->x2, b->y2}), (std::vector<int>{20, 82, 180, 116}));
    EXPECT_FALSE(b->pressed);
    EXPECT_FALSE(b->is_default);
    EXPECT_EQ(b->insensitive_rgb, (Rgb{140, 140, 140}));
}

TEST_F(ButtonTest, EventSequencesClickOnlyOnReleaseOverTheButton) {
    struct Case {
        const char* name;
        // The state set by hand before the first event; pressed and has_focus below are what must
        // hold after the last one.
        bool focused, sensitive;
        std::vector<Ev> events;
        int clicks;
        bool pressed, has_focus;
    };
    const std::vector<Case> cases = {
        {"press and release inside click once",
         false,
         true,
         {press(100, 99), release(101, 100)},
         1,
         false,
         true},
        {"edges are inside", false, true, {press(20, 82), release(180, 116)}, 1, false, true},
        {"release outside cancels but is consumed",
         false,
         true,
         {press(100, 99), release(300, 99)},
         0,
         false,
         true},
        {"a release of another button keeps it pressed",
         false,
         true,
         {press(100, 99), release(100, 99, false, 3), release(100, 99)},
         1,
         false,
         true},
        {"other buttons are refused",
         false,
         true,
         {press(100, 99, false, 3), release(100, 99, false, 3)},
         0,
         false,
         false},
        {"a release without a press is not consumed",
         false,
         true,
         {release(100, 99, false)},
         0,
         false,
         false},
        {"a press outside misses",
         false,
         true,
         {press(181, 99, false), press(100, 117, false)},
         0,
         false,
         false},
        {"an insensitive button refuses the press",
         false,
         false,
         {press(100, 99, false)},
         0,
         false,
         false},
        {"Return and space fire once focused",
         true,
         true,
         {key(XK_Return), key(XK_space)},
         2,
         false,
         true},
        {"keypad Enter and other keys do not",
         true,
         true,
         {key(XK_KP_Enter, false), key(XK_a, false)},
         0,
         false,
         true},
        {"keys need focus",
         false,
         true,
         {key(XK_Return, false), key(XK_space, false)},
         0,
         false,
         false},
        {"keys need sensitivity", true, false, {key(XK_Return, false)}, 0, false, true},
        {"focus stays after a later miss",
         false,
         true,
         {press(100, 99), release(100, 99), press(5, 5, false), key(XK_space)},
         2,
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = make();
        int clicks = 0;
        b->on_clicked = [&] { ++clicks; };
        b->has_focus = c.focused;
        b->sensitive = c.sensitive;
        // The events of a case share one button, so pressed and focus carry over from one to the
        // next. In press(100, 99), release(300, 99) both are consumed, but 300 lies past the right
        // edge at 180, so clicks stays 0.
        for (size_t i = 0; i < c.events.size(); ++i) {
            const Ev& ev = c.events[i];
            bool got = ev.kind == Ev::Press     ? b->on_press(ev.x, ev.y, ev.code)
                       : ev.kind == Ev::Release ? b->on_release(ev.x, ev.y, ev.code)
                                                : b->on_key(ev.code);
            EXPECT_EQ(got, ev.consumed) << "event " << i;
        }
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(b->pressed, c.pressed);
        EXPECT_EQ(b->has_focus, c.has_focus);
    }
}

TEST_F(ButtonTest, APressInProgressFinishesAfterTheButtonTurnsInsensitiveOrHidden) {
    auto b = make();
    int clicks = 0;
    b->on_clicked = [&] { ++clicks; };
    ASSERT_TRUE(b->on_press(100, 99, 1));
    // Sensitivity counts when the press arrives, not at the release, so this click still goes
    // through and the count reaches 1.
    b->sensitive = false;
    EXPECT_TRUE(b->on_release(100, 99, 1));
    EXPECT_EQ(clicks, 1);

    b->sensitive = true;
    ASSERT_TRUE(b->on_press(100, 99, 1));
    // Hiding works differently from turning insensitive: the release is still consumed and clears
    // pressed, but it reports no click, so the count stays at 1.
    b->visible = false;
    EXPECT_TRUE(b->on_release(100, 99, 1));
    EXPECT_FALSE(b->pressed);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(b->on_press(100, 99, 1));

    // an empty callback still consumes the click
    b->visible = true;
    b->on_clicked = nullptr;
    ASSERT_TRUE(b->on_press(100, 99, 1));
    EXPECT_TRUE(b->on_release(100, 99, 1));
}

// on_press serves as the hit test here. With radius 8 the top left arc is centred on (28, 90); the
// point (22, 83) is 6 and 7 pixels away from it, and 36 + 49 = 85 exceeds 8 * 8 = 64, so it misses
// once rounded. The point (20, 99) is on the straight part of the left edge and hits either way.
TEST_F(ButtonTest, RoundedCornersMissOnlyWhileRoundingIsActive) {
    auto b = make();
    struct Case {
        int x, y;
        bool plain, rounded;
    };
    // radius 8 for a 160 x 34 box
    const std::vector<Case> cases = {
        {20, 82, true, false}, {180, 116, true, false}, {28, 90, true, true},
        {20, 99, true, true},  {22, 83, true, false},   {100, 82, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(b->on_press(c.x, c.y, 1), c.plain);
        // A hit leaves the button pressed; clearing that gives the rounded press the same starting
        // state as the plain one.
        b->pressed = false;
        use_rounding();
        EXPECT_EQ(b->on_press(c.x, c.y, 1), c.rounded);
        b->pressed = false;
        // Rounding is set outside the button, so it has to be switched off again before the next
        // case makes its plain press.
        use_plain();
    }
}

TEST_F(ButtonTest, PaintShowsPressedFaceAndTheOutlines) {
    const Rgb bg{225, 225, 225}, active{120, 120, 120}, border{60, 60, 60}, fg{20, 20, 20},
        grey{140, 140, 140};
    auto b = make();
    b->paint();
    EXPECT_EQ(pixel_at(25, 99), pixel(bg));
    EXPECT_EQ(pixel_at(21, 99), pixel(bg));  // no default outline
    EXPECT_EQ(pixel_at(23, 99), pixel(bg));  // no focus outline
    // The area covers x 21 to 179 and y 83 to 115, which leaves out the edge lines of the box.
    EXPECT_GT(count_pixels(21, 83, 159, 33, fg), 0);

    b->pressed = true;
    b->is_default = true;
    b->has_focus = true;
    b->paint();
    EXPECT_EQ(pixel_at(25, 99), pixel(active));
    EXPECT_EQ(pixel_at(21, 99), pixel(border));
    EXPECT_EQ(pixel_at(23, 99), pixel(border));
    // The focus outline runs 3 pixels inside the box: row 85 is 82 + 3 and column 177 is 180 - 3.
    // The default outline, seen at x 21, is 1 pixel inside.
    EXPECT_EQ(pixel_at(100, 85), pixel(border));
    EXPECT_EQ(pixel_at(177, 99), pixel(border));

    b->pressed = false;
    b->sensitive = false;
    b->paint();
    // An insensitive caption changes colour completely: no pixel of the normal text colour may
    // remain.
    EXPECT_EQ(count_pixels(21, 83, 159, 33, fg), 0);
    EXPECT_GT(count_pixels(21, 83, 159, 33, grey), 0);
}

TEST_F(ButtonTest, SoftPressedFaceUsesTheActiveColour) {
    use_rounding();
    auto b = make();
    // Reads the red byte, bits 16 to 23 of the pixel. The face colours are greys, so one channel
    // is enough to tell them apart.
    auto red_at_face = [&] { return static_cast<int>((pixel_at(30, 99) >> 16) & 0xff); };
    b->paint();
    const int idle = red_at_face();
    b->pressed = true;
    b->paint();
    const int pressed = red_at_face();
    // the gradient runs a few steps around 225 idle and around 120 pressed
    EXPECT_NEAR(idle, 225, 15);
    // A tolerance of 15 allows for the gradient, yet the two ranges, 210 to 240 and 105 to 135,
    // cannot overlap.
    EXPECT_NEAR(pressed, 120, 15);
}

// An outline 3 pixels inside a 4-pixel box would have a size of 4 - 6 = -2, and Xlib takes sizes
// as unsigned, so a negative one would turn into a huge rectangle. The two areas checked lie to
// the right of the box and below it, where such an outline would show.
TEST_F(ButtonTest, FocusOutlineOfATinyButtonStaysInsideItsBox) {
    const Rgb border{60, 60, 60};
    std::unique_ptr<Button> b(button_new("", 100, 4));
    b->y1 = 200;
    b->y2 = 204;
    b->has_focus = true;
    b->paint();
    EXPECT_EQ(count_pixels(110, 190, 650, 30, border), 0);
    EXPECT_EQ(count_pixels(0, 210, 760, 300, border), 0);
}

TEST_F(ButtonTest, CaptionIsCentredAndCutToTheBox) {
    const Rgb fg{20, 20, 20};
    const int cw = char_width();
    struct Case {
        const char* text;
        int x, width;
    };
    const std::vector<Case> cases = {
        {"Scan processes", 20, 160},
        {"Show example data", 300, 10 * cw},  // cut with "..." to the box less 2 on each side
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The scan below covers the full width of the window, so a caption left from the previous
        // case would widen the measured extent.
        XClearWindow(win->display, win->window);
        std::unique_ptr<Button> b(button_new(c.text, c.x, c.width));
        b->paint();
        // the horizontal extent of the caption's ink
        const std::vector<unsigned long> strip = grab(0, 82, 760, 35);
        // Start values that any ink replaces; if no caption was drawn, right stays -1 and the
        // assertion below stops the test.
        int left = 760, right = -1;
        for (size_t i = 0; i < strip.size(); ++i) {
            if (strip[i] != pixel(fg)) continue;
            // The strip holds rows of 760 pixels one after another, so the remainder is the
            // column: index 800 is column 40 of the second row.
            left = std::min(left, static_cast<int>(i % 760));
            right = std::max(right, static_cast<int>(i % 760));
        }
        ASSERT_GE(right, 0);
        EXPECT_GE(left, c.x + 2);
        EXPECT_LE(right, c.x + c.width - 2);
        // Both sides are twice a centre, which avoids halves: for the first case 2 * 20 + 160 =
        // 200, a centre of 100. A difference of cw in the sums lets the caption sit half a
        // character off centre.
        EXPECT_NEAR(left + right, 2 * c.x + c.width, cw);
    }
}
