// The rasteriser and the shape cache, without a server.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "tests/render/raster_reference.h"
#include "toolkit/render/raster.h"
#include "toolkit/render/shape_cache.h"

namespace {

// A 100 x 40 surface of the dark theme at strength 0.5.
ShapeKey surface_key() {
    ShapeKey k;
    k.w = 100;
    k.h = 40;
    k.radius = 8;
    k.border_px = 1;
    k.shadow_dy = 6;
    k.shadow_blur = 16;
    k.shadow_opacity = 0.45 * 0.5;
    k.top = {200, 100, 50};
    k.bottom = {100, 50, 25};
    k.border = {10, 20, 30};
    k.backdrop = {13, 17, 23};
    return k;
}

// The word at shape-relative (x, y).
uint32_t at(const ShapeImage& img, int x, int y) {
    return shape_pixel(img, x + img.margin, y + img.margin);
}
uint32_t at(const OpaqueShape& img, int margin, int x, int y) {
    return img.pixels[static_cast<size_t>(y + margin) * img.width + (x + margin)];
}

}  // namespace

TEST(Raster, MarginLeavesRoomForTheShadowOnlyWhenThereIsOne) {
    struct Case {
        double strength;
        int margin;
    } cases[] = {{1.0, 24}, {0.5, 24}, {0.0, 2}};
    for (const Case& c : cases) {
        ShapeKey k = surface_key();
        k.shadow_opacity = 0.45 * c.strength;
        const ShapeImage img = render_shape_argb(k);
        EXPECT_EQ(img.margin, c.margin) << c.strength;
        EXPECT_EQ(img.width, 100 + 2 * c.margin);
        EXPECT_EQ(img.height, 40 + 2 * c.margin);
        // the interior's rows are stored without it
        const size_t interior = static_cast<size_t>(img.opaque_x1 - img.opaque_x0) *
                                static_cast<size_t>(img.opaque_y1 - img.opaque_y0);
        EXPECT_GT(interior, 0u);
        EXPECT_EQ(img.pixels.size() + interior, size_t(img.width) * img.height);
        EXPECT_EQ(img.interior_words.size(), static_cast<size_t>(img.opaque_y1 - img.opaque_y0));
        const OpaqueShape opaque = render_shape_opaque(k);
        EXPECT_EQ(opaque.width, img.width);
        EXPECT_EQ(opaque.height, img.height);
    }
}

TEST(Raster, PixelsFollowTheGradientBorderAndShadow) {
    const ShapeImage img = render_shape_argb(surface_key());
    struct Case {
        const char* what;
        int x, y;
        uint32_t word;
    } cases[] = {
        // row 20 of 40: t = 20/39, (149, 74, 37)
        {"interior, full alpha", 50, 20, 0xFF954A25},
        // left edge: half way between the row colour and the border, rounded half away
        {"border ramp", 0, 20, 0xFF502F22},
        // top row: top colour half way to the border
        {"first row", 50, 0, 0xFF693C28},
        // bottom row: bottom colour half way to the border
        {"last row", 50, 39, 0xFF37231C},
        {"far outside", -24, -24, 0},
        {"beside, right", 109, 20, 0},
        {"beside, left", -10, 20, 0},
        {"above", 50, -11, 0},
        // shadow alone: 0.225 x smoothstep of the box moved down by 6
        {"shadow, 10 below", 50, 49, 0x0B000000},
        {"shadow, 5 below", 50, 44, 0x25000000},
        // part coverage over the shadow: alpha and colour from both
        {"bottom-left corner", 2, 37, 0xC41D191B},
    };
    for (const Case& c : cases) EXPECT_EQ(at(img, c.x, c.y), c.word) << c.what;

    // below the box at the same distance the shadow is black and partly opaque
    const uint32_t below = at(img, 50, 49);
    EXPECT_EQ(below & 0xFFFFFF, 0u);
    EXPECT_GT(below >> 24, 0u);
    EXPECT_LT(below >> 24, 255u);
}

TEST(Raster, GradientEndsAreTheTopAndBottomColoursWithoutBorder) {
    ShapeKey k = surface_key();
    k.border_px = 0;
    const ShapeImage img = render_shape_argb(k);
    EXPECT_EQ(at(img, 50, 0), 0xFFC86432u);
    EXPECT_EQ(at(img, 50, 39), 0xFF643219u);
}

TEST(Raster, NoShadowLeavesEverythingOutsideTheBoxTransparent) {
    ShapeKey k = surface_key();
    k.shadow_opacity = 0.0;
    const ShapeImage img = render_shape_argb(k);
    for (int y : {-2, -1, 40, 41})
        for (int x = -2; x < 102; x++) EXPECT_EQ(at(img, x, y), 0u) << x << "," << y;
    // a corner pixel is only partly covered
    const uint32_t corner = at(img, 2, 2);
    EXPECT_GT(corner >> 24, 0u);
    EXPECT_LT(corner >> 24, 255u);
}

TEST(Raster, OpaqueRenderingComposesOntoTheBackdrop) {
    const ShapeKey k = surface_key();
    const OpaqueShape img = render_shape_opaque(k);
    const int m = 24;
    EXPECT_EQ(at(img, m, 50, 20), 0x954A25u);    // interior, no alpha byte
    EXPECT_EQ(at(img, m, 0, 20), 0x502F22u);     // full coverage hides the backdrop
    EXPECT_EQ(at(img, m, -24, -24), 0x0D1117u);  // the backdrop itself
    EXPECT_EQ(at(img, m, 109, 20), 0x0D1117u);
    // the shadow below darkens the backdrop
    const uint32_t below = at(img, m, 50, 49);
    EXPECT_LT(below & 0xFF, 23u);
    EXPECT_LE((below >> 16) & 0xFF, 13u);
    for (uint32_t w : img.pixels) ASSERT_EQ(w >> 24, 0u);
}

TEST(ShapeCache, EqualKeysShareOneImage) {
    clear_shape_cache();
    const ShapeImage* first = &cached_shape(surface_key());
    const ShapeImage* again = &cached_shape(surface_key());
    EXPECT_EQ(first, again);
    EXPECT_EQ(shape_cache_size(), 1u);
    ShapeKey other = surface_key();
    other.backdrop = {0, 0, 0};
    EXPECT_NE(&cached_shape(other), first);
    EXPECT_EQ(shape_cache_size(), 2u);
    EXPECT_EQ(shape_words(*first), shape_words(render_shape_argb(surface_key())));
}

TEST(ShapeCache, IsEmptiedWhenANewShapeFindsItAboveTheLimit) {
    clear_shape_cache();
    ShapeKey k;
    k.w = 3;
    k.h = 3;
    for (int i = 0; i < 1025; i++) {
        k.top = {i & 255, i >> 8, 0};
        cached_shape(k);
    }
    EXPECT_EQ(shape_cache_size(), 1025u);
    cached_shape(k);  // a hit adds nothing
    EXPECT_EQ(shape_cache_size(), 1025u);
    k.top = {0, 0, 99};
    const ShapeImage& fresh = cached_shape(k);
    EXPECT_EQ(shape_cache_size(), 1u);
    EXPECT_EQ(fresh.key.top, (Rgb{0, 0, 99}));
}

// The rasteriser's shortcuts against the per-pixel formula, over shapes of every kind.
TEST(Raster, EveryPixelMatchesThePerPixelRendering) {
    struct Case {
        int w, h, radius, border_px, shadow_dy, shadow_blur;
        double opacity;
    } cases[] = {
        {700, 480, 12, 1, 6, 16, 0.45}, {120, 28, 6, 1, 6, 16, 0.225}, {3, 3, 1, 1, 6, 16, 0.45},
        {40, 300, 20, 3, 0, 8, 0.18},   {64, 64, 32, 0, -5, 4, 0.9},   {90, 20, 0, 1, 2, 0, 0.3},
        {33, 17, 8, 2, 6, 16, 0.0},     {5, 200, 2, 1, 30, 3, 1.0},    {250, 9, 4, 4, 1, 1, 0.5},
    };
    for (const Case& c : cases) {
        ShapeKey k;
        k.w = c.w;
        k.h = c.h;
        k.radius = c.radius;
        k.border_px = c.border_px;
        k.shadow_dy = c.shadow_dy;
        k.shadow_blur = c.shadow_blur;
        k.shadow_opacity = c.opacity;
        k.top = {230, 120, 60};
        k.bottom = {20, 60, 200};
        k.border = {250, 250, 250};
        const ShapeImage fast = render_shape_argb(k), slow = reference_shape_argb(k);
        ASSERT_EQ(fast.width, slow.width);
        ASSERT_EQ(fast.height, slow.height);
        const std::vector<uint32_t> got = shape_words(fast);
        int mismatches = 0;
        for (size_t p = 0; p < slow.pixels.size(); ++p)
            if (got[p] != slow.pixels[p] && mismatches++ < 3)
                ADD_FAILURE() << c.w << "x" << c.h << " r" << c.radius << " at " << p % slow.width
                              << "," << p / slow.width << ": " << std::hex << got[p]
                              << " != " << slow.pixels[p];
        EXPECT_EQ(mismatches, 0) << c.w << "x" << c.h << " r" << c.radius;

        // the visible bounds hold every word with alpha, and no more
        int x0 = slow.width, y0 = slow.height, x1 = 0, y1 = 0;
        for (int y = 0; y < slow.height; y++)
            for (int x = 0; x < slow.width; x++)
                if (slow.pixels[static_cast<size_t>(y) * slow.width + x] >> 24 != 0) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x + 1);
                    y0 = std::min(y0, y), y1 = y + 1;
                }
        EXPECT_EQ((std::array<int, 4>{fast.visible_x0, fast.visible_y0, fast.visible_x1,
                                      fast.visible_y1}),
                  (std::array<int, 4>{x0, y0, x1, y1}))
            << c.w << "x" << c.h << " r" << c.radius;
    }
}
