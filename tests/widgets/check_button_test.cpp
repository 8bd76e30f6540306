/*
 * Checks the check button's state changes, the order of its callbacks and the pixels it paints.
 * The event test replays tables of presses, releases, keys and set_active calls on a new widget
 * and writes the callbacks into one string, so that their order is compared as well as their
 * number. The paint tests set the state fields directly, draw into the fixture's window and
 * compare single pixels or the bounding box of one colour's ink. Their coordinates follow from the
 * box x 545 to 740, y 82 to 116.
 */
#include <X11/keysym.h>

#include <memory>
#include <string>
#include <vector>

#include "app/theme.h"
#include "tests/widgets/widget_fixture.h"
#include "toolkit/render/shapes.h"
#include "toolkit/widgets/check_button.h"

namespace {

// One event for the check button and whether it must be consumed.
struct Ev {
    // Set stands for a call from the program rather than the user, so one table can compare
    // set_active with real clicks.
    enum Kind { Press, Release, Key, Set } kind;
    int x = 0, y = 0;
    int code = 1;  // mouse button, keysym, or the state for Set
    bool consumed = true;
};

Ev press(int x, int y, bool consumed = true, int button = 1) {
    return Ev{Ev::Press, x, y, button, consumed};
}
Ev release(int x, int y, bool consumed = true, int button = 1) {
    return Ev{Ev::Release, x, y, button, consumed};
}
Ev key(int keysym, bool consumed = true) { return Ev{Ev::Key, 0, 0, keysym, consumed}; }
// The state travels in code as 0 or 1. set_active gives no consumed result to compare, so the
// event is marked true to match the value the loop starts from.
Ev set(bool state) { return Ev{Ev::Set, 0, 0, state, true}; }

class CheckButtonTest : public WidgetTest {
  protected:
    // The GUI's trend check box: unticked before any callback is installed.
    std::unique_ptr<CheckButton> make() {
        std::unique_ptr<CheckButton> c(check_button_new(545, 82, 740, 116));
        c->text = "Trend (change)";
        // A new check button starts ticked, so this is a real change of state. Done after
        // on_toggled was installed, it would put an extra T0 in front of the log.
        c->set_active(false);
        return c;
    }
};

}  // namespace

TEST_F(CheckButtonTest, NewCheckButtonDefaults) {
    std::unique_ptr<CheckButton> c(check_button_new(545, 82, 740, 116));
    EXPECT_EQ(c->class_name, "GtkCheckButton");
    EXPECT_EQ(c->text, "Check me");
    EXPECT_TRUE(c->active);
    EXPECT_FALSE(c->inconsistent);
    EXPECT_EQ(c->indicator_on_right, 0);
    EXPECT_EQ(c->insensitive_rgb, (Rgb{140, 140, 140}));
    EXPECT_EQ(c->box_rgb, (Rgb{255, 255, 255}));

    const Theme& t = theme_table[1];
    // The theme has to be chosen before the widget is built: box_rgb is compared right after
    // check_button_new, with no paint in between that could fetch the colour.
    app_theme = &t;
    std::unique_ptr<CheckButton> themed(check_button_new(0, 0, 100, 30));
    EXPECT_EQ(themed->box_rgb, (Rgb{t.colors[2].r, t.colors[2].g, t.colors[2].b}));
    // Unlike the box colour, the insensitive grey does not follow the theme.
    EXPECT_EQ(themed->insensitive_rgb, (Rgb{140, 140, 140}));
}

TEST_F(CheckButtonTest, EventSequencesToggleAndFireInOrder) {
    // the log: T1 / T0 for on_toggled with the new state, C for on_clicked
    struct Case {
        const char* name;
        bool focused, sensitive, inconsistent;
        std::vector<Ev> events;
        // In the case with two clicks the log is T1CT0C: the first click ticks the box (T1) and
        // reports itself (C), the second unticks it (T0) and reports again (C). A set_active call
        // leaves no C.
        std::string log;
        bool active, pressed;
    };
    const std::vector<Case> cases = {
        {"set_active to the same state fires nothing",
         false,
         true,
         false,
         {set(false)},
         "",
         false,
         false},
        {"set_active to the other state fires only on_toggled",
         false,
         true,
         false,
         {set(true), set(false)},
         "T1T0",
         false,
         false},
        {"a click toggles, then reports the click",
         false,
         true,
         false,
         {press(600, 99), release(601, 100)},
         "T1C",
         true,
         false},
        {"two clicks toggle back",
         false,
         true,
         false,
         {press(600, 99), release(600, 99), press(600, 99), release(600, 99)},
         "T1CT0C",
         false,
         false},
        {"a release outside is consumed without a toggle",
         false,
         true,
         false,
         {press(600, 99), release(600, 200)},
         "",
         false,
         false},
        {"a release of another button is dropped and leaves it pressed",
         false,
         true,
         false,
         {press(600, 99), release(600, 99, false, 3)},
         "",
         false,
         true},
        {"a release of another button is dropped and the click completes later",
         false,
         true,
         false,
         {press(600, 99), release(600, 99, false, 3), release(600, 99)},
         "T1C",
         true,
         false},
        {"presses of other buttons, outside or while insensitive are refused",
         false,
         true,
         false,
         {press(600, 99, false, 2), press(544, 99, false)},
         "",
         false,
         false},
        {"an insensitive check button refuses the press",
         false,
         false,
         false,
         {press(600, 99, false)},
         "",
         false,
         false},
        {"Return and space toggle once focused",
         true,
         true,
         false,
         {key(XK_Return), key(XK_space)},
         "T1CT0C",
         false,
         false},
        {"keypad Enter never toggles",
         true,
         true,
         false,
         {key(XK_KP_Enter, false)},
         "",
         false,
         false},
        {"keys need focus", false, true, false, {key(XK_space, false)}, "", false, false},
        {"keys need sensitivity", true, false, false, {key(XK_space, false)}, "", false, false},
        {"a toggle clears inconsistent",
         false,
         true,
         true,
         {press(600, 99), release(600, 99)},
         "T1C",
         true,
         false},
        {"set_active clears inconsistent", false, true, true, {set(true)}, "T1", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The callbacks go in only after make() has unticked the box, so the log starts empty and
        // holds only what the events cause.
        auto check = make();
        std::string log;
        check->on_toggled = [&](bool state) { log += state ? "T1" : "T0"; };
        check->on_clicked = [&] { log += "C"; };
        check->has_focus = c.focused;
        check->sensitive = c.sensitive;
        check->inconsistent = c.inconsistent;
        for (size_t i = 0; i < c.events.size(); ++i) {
            const Ev& ev = c.events[i];
            // Stays true for Set, the one kind without a return value.
            bool got = true;
            switch (ev.kind) {
            case Ev::Press:
                got = check->on_press(ev.x, ev.y, ev.code);
                break;
            case Ev::Release:
                got = check->on_release(ev.x, ev.y, ev.code);
                break;
            case Ev::Key:
                got = check->on_key(ev.code);
                break;
            case Ev::Set:
                check->set_active(ev.code != 0);
                break;
            }
            EXPECT_EQ(got, ev.consumed) << "event " << i;
        }
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(check->active, c.active);
        EXPECT_EQ(check->pressed, c.pressed);
        // A T in the log means the state changed, and a change by click or by set_active must also
        // end the inconsistent state. Cases without a toggle are left out of this check.
        if (log.find('T') != std::string::npos) {
            EXPECT_FALSE(check->inconsistent);
        }
    }
}

TEST_F(CheckButtonTest, PressSetsFocusThatStays) {
    auto check = make();
    // The left edge itself belongs to the widget: x 544 misses and x 545 hits, and so does the
    // corner (545, 82).
    EXPECT_FALSE(check->hit_test(544, 99));
    EXPECT_TRUE(check->hit_test(545, 82));
    ASSERT_TRUE(check->on_press(600, 99, 1));
    EXPECT_TRUE(check->has_focus);
    check->on_release(600, 99, 1);
    // A press that misses is refused and does not take the focus away.
    EXPECT_FALSE(check->on_press(10, 10, 1));
    EXPECT_TRUE(check->has_focus);
    // Hiding makes a point inside the box miss, for hit_test and on_press alike.
    check->visible = false;
    EXPECT_FALSE(check->hit_test(600, 99));
    EXPECT_FALSE(check->on_press(600, 99, 1));
}

TEST_F(CheckButtonTest, PaintDrawsTheTickTheDashAndThePlainOutline) {
    const Rgb fg{20, 20, 20}, border{60, 60, 60}, white{255, 255, 255}, grey{140, 140, 140};
    auto check = make();
    // Centres the text's height in the 34 rows of the box. With an ascent of 11 and a descent of 3
    // this gives 82 + 42 / 2 = 103, so the text reaches from 92 to 106, around the middle row 99.
    const int baseline = 82 + (34 + font()->ascent - font()->descent) / 2;
    // 34 pixels high: the box spans y 91..106, its left edge at x 547, the mark centre row 98
    struct Case {
        bool active, inconsistent, sensitive;
        Rgb on_tick, on_dash;  // (553, 103) lies on the tick only, (551, 98) on the dash only
    };
    // The third case has both flags set and expects the dash, so inconsistent wins over active.
    // The last one expects the tick in grey, as an insensitive widget still shows its state.
    const std::vector<Case> cases = {
        {false, false, true, white, white}, {true, false, true, fg, white},
        {true, true, true, white, fg},      {false, true, true, white, fg},
        {true, false, false, grey, white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.active << c.inconsistent << c.sensitive);
        // One widget is painted again for each case, so the old mark and caption have to go before
        // ink is measured.
        XClearWindow(win->display, win->window);
        check->active = c.active;
        check->inconsistent = c.inconsistent;
        check->sensitive = c.sensitive;
        check->paint();
        EXPECT_EQ(pixel_at(547, 91), pixel(border));
        EXPECT_EQ(pixel_at(562, 106), pixel(border));
        // Column 546 is one pixel left of the square and must show no outline.
        EXPECT_EQ(pixel_at(546, 98), WhitePixel(win->display, win->screen));
        EXPECT_EQ(pixel_at(550, 93), pixel(white));
        EXPECT_EQ(pixel_at(553, 103), pixel(c.on_tick));
        EXPECT_EQ(pixel_at(551, 98), pixel(c.on_dash));
        EXPECT_GT(count_pixels(568, 82, 120, 34, c.sensitive ? fg : grey), 0);
        // The search starts at x 565, past the square's right edge at 562, so a mark of the same
        // colour cannot stretch the caption's bounding box.
        EXPECT_EQ(ink_box(565, 82, 195, 35, c.sensitive ? fg : grey),
                  text_ink(568, baseline, check->text));
        // a 2-pixel dash from x 550 to 559 on row 98 covers rows 97..98; the tick spans the
        // endpoints of its two strokes, (549, 103) to (559, 93)
        const Rgb mark = c.sensitive ? fg : grey;
        // Tested in the order of precedence: with both flags set the dash is the mark to measure.
        if (c.inconsistent) {
            // The area covers x 545 to 564 and y 88 to 109, which takes in the whole square but
            // stops before the caption at 568. The border has a colour of its own and does not
            // count as ink.
            EXPECT_EQ(ink_box(545, 88, 20, 22, mark), (Ink{550, 97, 558, 98}));
        } else if (c.active) {
            EXPECT_EQ(ink_box(545, 88, 20, 22, mark), (Ink{549, 93, 559, 103}));
        }
    }

    // focus outlines the whole widget box
    EXPECT_EQ(pixel_at(640, 82), WhitePixel(win->display, win->screen));
    // This outline lies on the edge of the widget's box itself: row 82 is its top and column 740
    // its right side.
    check->has_focus = true;
    check->paint();
    EXPECT_EQ(pixel_at(640, 82), pixel(border));
    EXPECT_EQ(pixel_at(740, 99), pixel(border));
}

// The square keeps its 2-pixel distance from the edge when it changes sides: 545 + 2 = 547 on the
// left, 740 - 2 = 738 for its last column on the right. The tick moves along with it: x 729 is 6
// past the square's left edge at 723, just as 553 is 6 past 547.
TEST_F(CheckButtonTest, IndicatorOnTheRightMovesTheBoxAndTheCaption) {
    const Rgb fg{20, 20, 20}, border{60, 60, 60};
    auto check = make();
    check->indicator_on_right = 1;
    check->active = true;
    check->paint();
    // box from x 723 to 738, caption from x 547
    EXPECT_EQ(pixel_at(723, 91), pixel(border));
    EXPECT_EQ(pixel_at(729, 103), pixel(fg));
    // The corner where the square's outline would start on the left must now be blank.
    EXPECT_EQ(pixel_at(547, 91), WhitePixel(win->display, win->screen));
    EXPECT_GT(count_pixels(547, 82, 20, 34, fg), 0);
    // The area ends at x 714, before the square at 723, so the tick is not taken for part of the
    // caption.
    EXPECT_EQ(ink_box(540, 82, 175, 35, fg),
              text_ink(547, 82 + (34 + font()->ascent - font()->descent) / 2, check->text));

    // any other value keeps the box on the left
    XClearWindow(win->display, win->window);
    // The field is a number, not a flag: only 1 moves the square to the right, and 2 must behave
    // like 0.
    check->indicator_on_right = 2;
    check->paint();
    EXPECT_EQ(pixel_at(547, 91), pixel(border));
}

TEST_F(CheckButtonTest, SoftBoxIsDrawnWithoutTheSquareOutline) {
    use_rounding();
    const Rgb border{60, 60, 60};
    auto check = make();
    check->paint();
    // The flag is a global, so its value outlives the call; it must read false once paint returns.
    EXPECT_FALSE(check_box_soft);
    // the soft box is rounded (radius 7): its corner pixel keeps the window background
    EXPECT_NE(pixel_at(547, 91), pixel(border));
    // Checked against the background as well, since a corner that is merely not the border colour
    // could still have been painted.
    EXPECT_EQ(pixel_at(547, 91), WhitePixel(win->display, win->screen));
    // a white box takes the style's surface colour
    EXPECT_EQ(count_pixels(550, 94, 10, 10, Rgb{255, 255, 255}), 0);
}
