// Radii, padding, the rounded hit test and the rounding set-up, without a server.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/theme.h"
#include "tests/render/x_fixture.h"
#include "toolkit/render/geometry.h"
#include "toolkit/render/rounded_style.h"

class Geometry : public ::testing::Test {
  protected:
    void SetUp() override { use_dark_rounding(); }
    void TearDown() override { unsetenv("BRAMBLE_ROUNDED"); }
};

TEST_F(Geometry, CornerRadiusFollowsSizeAndFont) {
    struct Case {
        int w, h, fh, radius;
    } cases[] = {
        {300, 40, 13, 18},   // large by width: round(16 x 1.1), under half the height
        {120, 30, 13, 8},    // small: 16 x 0.5
        {15, 15, 13, 7},     // 8 clamped to half of 15
        {720, 360, 13, 18},  // the text view
        {100, 100, 40, 44},  // large by height, base capped at 40
        {100, 100, 60, 44}, {60, 30, 30, 15},                   // the font raises the base
        {2, 2, 13, 1},      {0, 10, 13, 0},   {-6, 10, 13, 0},  // never negative
    };
    for (const Case& c : cases)
        EXPECT_EQ(corner_radius(c.w, c.h, c.fh), c.radius) << c.w << "x" << c.h << " font " << c.fh;
}

TEST_F(Geometry, ButtonFaceRadiusKeepsTheSmallFactorWhateverTheSize) {
    struct Case {
        int w, h, fh, radius;
    } cases[] = {
        {120, 30, 13, 8},                    // the GUI's buttons
        {300, 100, 13, 8},                   // large, still 16 x 0.5
        {100, 100, 60, 20}, {10, 6, 13, 3},  // half the shorter side
        {-4, 10, 13, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(button_face_radius(c.w, c.h, c.fh), c.radius) << c.w << "x" << c.h;
}

TEST_F(Geometry, ContentPaddingGrowsWithTheFontWhileRounding) {
    struct Case {
        int ascent, descent, padding;
    } cases[] = {{10, 3, 14}, {13, 3, 14}, {20, 10, 27}, {40, 10, 36}};
    for (const Case& c : cases) {
        XFontStruct font{};
        font.ascent = c.ascent;
        font.descent = c.descent;
        EXPECT_EQ(content_padding(&font), c.padding) << c.ascent + c.descent;
    }
    EXPECT_EQ(content_padding(nullptr), 14);
    setenv("BRAMBLE_ROUNDED", "off", 1);
    EXPECT_EQ(content_padding(nullptr), 2);
}

TEST_F(Geometry, HitTestCutsCornersOnlyWhileRounding) {
    // box (10, 10)-(50, 40), radius 8
    struct Case {
        int px, py;
        bool hit;
    } cases[] = {
        {10, 10, false}, {12, 12, false}, {13, 13, true},  {18, 18, true},  // top-left corner
        {50, 40, false}, {10, 40, false}, {50, 10, false},                  // other corners
        {30, 10, true},  {50, 25, true},  {10, 25, true},  {30, 40, true},  // edges inclusive
        {9, 25, false},  {51, 25, false}, {30, 9, false},  {30, 41, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hit_rounded_rect(c.px, c.py, 10, 10, 50, 40, 8), c.hit) << c.px << "," << c.py;
    EXPECT_TRUE(hit_rounded_rect(10, 10, 10, 10, 50, 40, 0));

    // the radius is limited to half the shorter side: a 6-pixel-high box cuts only 3
    EXPECT_TRUE(hit_rounded_rect(11, 12, 10, 10, 50, 16, 8));
    EXPECT_FALSE(hit_rounded_rect(10, 10, 10, 10, 50, 16, 8));

    // rounding switched off: the plain box, corners included; outside still misses
    setenv("BRAMBLE_ROUNDED", "off", 1);
    EXPECT_TRUE(hit_rounded_rect(10, 10, 10, 10, 50, 40, 8));
    EXPECT_FALSE(hit_rounded_rect(9, 10, 10, 10, 50, 40, 8));
}

TEST_F(Geometry, RoundingSwitchIsReadOnEveryCall) {
    struct Case {
        const char* value;  // null: unset
        bool active;
    } cases[] = {{nullptr, true}, {"0", false},  {"off", false}, {"1", true},
                 {"no", true},    {"OFF", true}, {"", true},     {"off ", true}};
    for (const Case& c : cases) {
        if (c.value)
            setenv("BRAMBLE_ROUNDED", c.value, 1);
        else
            unsetenv("BRAMBLE_ROUNDED");
        EXPECT_EQ(rounding_active(), c.active) << (c.value ? c.value : "(unset)");
    }
}

TEST(RoundedStyleSetUp, FollowsTheThemeUnlessSwitchedOff) {
    struct Case {
        const char* theme;
        const char* rounded;  // BRAMBLE_ROUNDED at set-up, null: unset
        bool enabled;
        double opacity;
        Rgb backdrop;
    } cases[] = {
        {"github-dark", nullptr, true, 0.45, {13, 17, 23}},
        {"nord", nullptr, true, 0.45, {46, 52, 64}},
        {"github-light", nullptr, true, 0.18, {255, 255, 255}},
        {"solarized-light", "yes", true, 0.18, {253, 246, 227}},
        {"github-dark", "off", false, 0.45, {13, 17, 23}},
        {"github-light", "0", false, 0.45, {13, 17, 23}},
        {nullptr, nullptr, false, 0.45, {13, 17, 23}},
    };
    for (const Case& c : cases) {
        rounded_style = RoundedStyle{};
        if (c.rounded)
            setenv("BRAMBLE_ROUNDED", c.rounded, 1);
        else
            unsetenv("BRAMBLE_ROUNDED");
        init_rounded_style(c.theme ? find_theme(c.theme) : nullptr);
        unsetenv("BRAMBLE_ROUNDED");
        const std::string what =
            std::string(c.theme ? c.theme : "(none)") + " " + (c.rounded ? c.rounded : "(unset)");
        EXPECT_EQ(rounded_style.enabled, c.enabled) << what;
        EXPECT_EQ(rounding_active(), c.enabled) << what;
        EXPECT_DOUBLE_EQ(rounded_style.shadow_opacity, c.opacity) << what;
        EXPECT_EQ(rounded_style.backdrop, c.backdrop) << what;
        EXPECT_EQ(rounded_style.shadow_dy, 6);
        EXPECT_EQ(rounded_style.base_size, 16);
    }
}

TEST(Rounding, HalvesGoAwayFromZero) {
    struct Case {
        double v;
        int r;
    } cases[] = {{0.5, 1}, {-0.5, -1}, {1.49, 1}, {2.5, 3}, {-2.5, -3}, {17.6, 18}, {-0.4, 0}};
    for (const Case& c : cases) EXPECT_EQ(round_half_away(c.v), c.r) << c.v;
}

// The same as std::round on each side of every half up to 300, and at the edges of the range
// that is rounded without it.
TEST(Rounding, AgreesWithRoundAroundHalvesAndAtTheEdges) {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.49999999999999994,
                                  -0.49999999999999994,
                                  1073741823.5,
                                  -1073741823.5,
                                  1073741824.0,
                                  -1073741824.0,
                                  2e9,
                                  -2e9,
                                  1e-300};
    for (int k = -600; k <= 600; ++k) {
        const double half = k / 2.0;
        values.push_back(half);
        values.push_back(std::nextafter(half, HUGE_VAL));
        values.push_back(std::nextafter(half, -HUGE_VAL));
    }
    for (double v : values) EXPECT_EQ(round_half_away(v), static_cast<int>(std::round(v))) << v;
}

TEST(Rounding, GradientStepsTowardWhiteAndBlack) {
    rounded_style = RoundedStyle{};
    // lighten: c + (255 - c) x 0.07; darken: c - c x 0.05
    EXPECT_EQ(lighten(Rgb{0, 100, 255}), (Rgb{18, 111, 255}));
    EXPECT_EQ(darken(Rgb{10, 100, 255}), (Rgb{10, 95, 242}));
}
