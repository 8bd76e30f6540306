// The rasteriser and the shape cache, without a server.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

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

// What a shape's pixels should be, worked out from its geometry rather than from the
// rasteriser's own terms. The box is the rounded rectangle [0, w] x [0, h] (pixel (x, y) is
// the unit square from (x, y)); its shadow is the same box moved down by shadow_dy.

// Signed distance from (px, py) to the box with its top at top: the distance to the
// rectangle its corner circles' centres span, less the radius.
double edge_distance(const ShapeKey& k, double top, double px, double py) {
    const double x0 = k.radius, x1 = k.w - k.radius;
    const double y0 = top + k.radius, y1 = top + k.h - k.radius;
    const double nx = std::clamp(px, x0, x1), ny = std::clamp(py, y0, y1);
    const double to_core = nx != px || ny != py ? std::hypot(px - nx, py - ny)
                                                : -std::min({px - x0, x1 - px, py - y0, y1 - py});
    return to_core - k.radius;
}

// How much of pixel (x, y) the box covers, counted on a 64 x 64 grid of points in it; and
// whether the grid gives it exactly: a pixel wholly inside or outside a convex shape has its
// centre at least half a pixel inside or outside, and then the count is all or nothing.
struct Coverage {
    double area = 0;
    bool exact = false;
};

Coverage covered(const ShapeKey& k, int x, int y) {
    const double centre = edge_distance(k, 0, x + 0.5, y + 0.5);
    if (std::fabs(centre) >= 0.75) return Coverage{centre < 0 ? 1.0 : 0.0, true};
    const int n = 64;
    int inside = 0;
    for (int a = 0; a < n; a++)
        for (int b = 0; b < n; b++)
            inside += edge_distance(k, 0, x + (a + 0.5) / n, y + (b + 0.5) / n) <= 0;
    const double area = inside / double(n * n);
    return Coverage{area, (area == 1 && centre <= -0.5) || (area == 0 && centre >= 0.5)};
}

// The drop shadow's alpha at pixel (x, y): a smoothstep of how far the centre lies inside the
// moved box, in units of the blur, reaching its full opacity half a blur inside.
double shadow_alpha(const ShapeKey& k, int x, int y) {
    if (k.shadow_opacity <= 0) return 0;
    const double blur = k.shadow_blur > 0 ? k.shadow_blur : 1;
    const double u = 0.5 - edge_distance(k, k.shadow_dy, x + 0.5, y + 0.5) / blur;
    const double s = u >= 1 ? 1 : u <= 0 ? 0 : u * u * (3 - 2 * u);
    return k.shadow_opacity * s;
}

// The colour the box shows at pixel (x, y): the vertical gradient from the top row to the
// bottom one, pulled toward the border colour over the last border_px pixels.
Rgb box_colour(const ShapeKey& k, int x, int y) {
    const double t = k.h >= 2 ? std::clamp(y / double(k.h - 1), 0.0, 1.0) : 0.0;
    auto mix = [](int from, int to, double f) {
        return static_cast<int>(std::round(from + (to - from) * f));
    };
    Rgb c{mix(k.top.r, k.bottom.r, t), mix(k.top.g, k.bottom.g, t), mix(k.top.b, k.bottom.b, t)};
    const double d = edge_distance(k, 0, x + 0.5, y + 0.5);
    if (k.border_px > 0 && d > -k.border_px) {
        const double wb = std::clamp((d + k.border_px) / k.border_px, 0.0, 1.0);
        c = Rgb{mix(c.r, k.border.r, wb), mix(c.g, k.border.g, wb), mix(c.b, k.border.b, wb)};
    }
    return c;
}

// The shape and its black shadow over background bg, as a channel of the result: the shadow
// darkens what it covers, the box covers that in proportion to its coverage.
double over_background(const Coverage& cov, double shadow, int box, int bg) {
    return bg * (1 - shadow) * (1 - cov.area) + box * cov.area;
}

// Differences from what the geometry gives: for a pixel the box covers wholly or not at all,
// the rounding of the word's bytes (half a level each in colour and alpha); for the rest, what
// coverage from the centre's distance misses along a curve (up to about 0.07 of a pixel where
// the radius is 2) and the grid's own error.
double tolerance(const Coverage& cov) { return cov.exact ? 1.5 : 18; }

// One line for each of the first few pixels of a shape that differ, and their number.
struct Mismatches {
    std::string shape;
    int count = 0;
    void note(int x, int y, const char* what, double got, double want) {
        if (count++ < 3)
            ADD_FAILURE() << shape << " at " << x << "," << y << ": " << what << " " << got
                          << ", the geometry gives " << want;
    }
};

// Every pixel of the ARGB and of the opaque rendering of k against the geometry: the alpha,
// the word over a black and a white background, and the opaque word over the backdrop.
int geometry_mismatches(const ShapeKey& k, const std::string& shape) {
    const ShapeImage img = render_shape_argb(k);
    const OpaqueShape opaque = render_shape_opaque(k);
    Mismatches out{shape};
    for (int j = 0; j < img.height; j++)
        for (int i = 0; i < img.width; i++) {
            const int x = i - img.margin, y = j - img.margin;
            const Coverage cov = covered(k, x, y);
            const double shadow = shadow_alpha(k, x, y);
            const Rgb box = box_colour(k, x, y);
            const double tol = tolerance(cov);
            const uint32_t word = shape_pixel(img, i, j);
            const double alpha = word >> 24;
            const double want_alpha = 255 * (cov.area + shadow * (1 - cov.area));
            if (std::fabs(alpha - want_alpha) > tol) out.note(x, y, "alpha", alpha, want_alpha);
            const uint32_t flat = opaque.pixels[static_cast<size_t>(j) * opaque.width + i];
            const int channels[3][3] = {
                {box.r, k.backdrop.r, 16}, {box.g, k.backdrop.g, 8}, {box.b, k.backdrop.b, 0}};
            for (const auto& ch : channels) {
                const double c = (word >> ch[2]) & 255;
                for (int bg : {0, 255}) {
                    const double got = (c * alpha + bg * (255 - alpha)) / 255;
                    const double want = over_background(cov, shadow, ch[0], bg);
                    if (std::fabs(got - want) > tol)
                        out.note(x, y, bg ? "over white" : "over black", got, want);
                }
                const double got = (flat >> ch[2]) & 255;
                const double want = over_background(cov, shadow, ch[0], ch[1]);
                if (std::fabs(got - want) > tol) out.note(x, y, "opaque", got, want);
            }
        }
    return out.count;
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

// Shapes of every kind, every pixel of both renderings, against the geometry.
TEST(Raster, EveryPixelFollowsTheShapesGeometry) {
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
        k.backdrop = {40, 200, 90};
        const std::string shape =
            std::to_string(c.w) + "x" + std::to_string(c.h) + " r" + std::to_string(c.radius);
        EXPECT_EQ(geometry_mismatches(k, shape), 0) << shape;

        // the visible bounds hold every word with alpha, and no more
        const ShapeImage img = render_shape_argb(k);
        const std::vector<uint32_t> words = shape_words(img);
        int x0 = img.width, y0 = img.height, x1 = 0, y1 = 0;
        for (int y = 0; y < img.height; y++)
            for (int x = 0; x < img.width; x++)
                if (words[static_cast<size_t>(y) * img.width + x] >> 24 != 0) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x + 1);
                    y0 = std::min(y0, y), y1 = y + 1;
                }
        EXPECT_EQ(
            (std::array<int, 4>{img.visible_x0, img.visible_y0, img.visible_x1, img.visible_y1}),
            (std::array<int, 4>{x0, y0, x1, y1}))
            << shape;
    }
}

// A box as round as it can be is a disc: its coverage adds up to the disc's area, to within a
// fiftieth of a pixel along its edge, and it is the same seen from any side.
TEST(Raster, ARoundBoxCoversTheAreaOfItsDisc) {
    for (int r : {4, 16, 50}) {
        ShapeKey k;
        k.w = k.h = 2 * r;
        k.radius = r;
        k.top = k.bottom = k.border = {255, 255, 255};
        const ShapeImage img = render_shape_argb(k);
        double area = 0;
        for (int y = 0; y < img.height; y++)
            for (int x = 0; x < img.width; x++) {
                const uint32_t alpha = shape_pixel(img, x, y) >> 24;
                area += alpha / 255.0;
                EXPECT_EQ(alpha, shape_pixel(img, img.width - 1 - x, y) >> 24);
                EXPECT_EQ(alpha, shape_pixel(img, x, img.height - 1 - y) >> 24);
                EXPECT_EQ(alpha, shape_pixel(img, y, x) >> 24);
            }
        EXPECT_NEAR(area, M_PI * r * r, 0.02 * 2 * M_PI * r) << "r" << r;
    }
}
