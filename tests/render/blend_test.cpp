// Blending shape words over read-back backgrounds of the layouts a server may send.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <vector>

#include "tests/render/raster_reference.h"
#include "toolkit/render/blend.h"

namespace {

// A w x h 32-bit LSBFirst image over data, filled with background(i, j).
template <typename Background>
XImage image_over(std::vector<uint32_t>& data, int w, int h, Background background) {
    data.assign(static_cast<size_t>(w) * h, 0u);
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) data[static_cast<size_t>(j) * w + i] = background(i, j);
    XImage img{};
    img.width = w;
    img.height = h;
    img.data = reinterpret_cast<char*>(data.data());
    img.bits_per_pixel = 32;
    img.byte_order = LSBFirst;
    img.bytes_per_line = 4 * w;
    return img;
}

// A w x h ZPixmap image over data (sized here) in the layout of a server's read-back.
XImage image_in_layout(std::vector<char>& data, int w, int h, int depth, int bits_per_pixel,
                       int byte_order, unsigned long red, unsigned long green, unsigned long blue) {
    data.assign(static_cast<size_t>(4 * w * h), 0);
    XImage img{};
    img.width = w;
    img.height = h;
    img.format = ZPixmap;
    img.data = data.data();
    img.byte_order = byte_order;
    img.bitmap_unit = 32;
    img.bitmap_bit_order = byte_order;
    img.bitmap_pad = 32;
    img.depth = depth;
    img.bits_per_pixel = bits_per_pixel;
    img.bytes_per_line = 4 * w;
    img.red_mask = red;
    img.green_mask = green;
    img.blue_mask = blue;
    return img;
}

}  // namespace

TEST(Blend, SameResultForEveryBackgroundLayout) {
    // a 4 x 3 shape read from column 1, row 1 on: the lower right 3 x 2 block
    ShapeImage shape;
    shape.width = 4;
    shape.height = 3;
    shape.pixels = {
        0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF123456,
        0x00ABCDEF, 0x80FF0000, 0xFFFFFFFF, 0x40000000, 0xFF000000, 0x01FFFFFF,
    };
    const uint32_t background[] = {0x102030, 0x102030, 0x0000FF, 0x808080, 0x808080, 0x000000};
    const std::vector<uint32_t> want = {
        0x123456,  // opaque: the shape
        0x102030,  // transparent: the background
        0x80007F,  // half red over blue
        0x5F5F5F,  // the shadow's black at 64 darkens grey
        0x000000,
        0x010101,  // white at 1 over black
    };
    struct Layout {
        const char* what;
        int bits_per_pixel;
        int byte_order;
    } layouts[] = {{"32-bit LSBFirst", 32, LSBFirst},
                   {"32-bit MSBFirst", 32, MSBFirst},
                   {"24-bit LSBFirst", 24, LSBFirst},
                   {"24-bit MSBFirst", 24, MSBFirst}};
    for (const Layout& l : layouts) {
        std::vector<char> data;
        XImage img =
            image_in_layout(data, 3, 2, 24, l.bits_per_pixel, l.byte_order, 0xFF0000, 0xFF00, 0xFF);
        ASSERT_NE(XInitImage(&img), 0) << l.what;
        for (int j = 0; j < 2; j++)
            for (int i = 0; i < 3; i++) XPutPixel(&img, i, j, background[j * 3 + i]);
        std::vector<uint32_t> out(6, 0xDEADBEEF);
        blend_over(shape, &img, 1, 1, 3, 2, out);
        EXPECT_EQ(out, want) << l.what;
    }
}

// The in-place blend over a real 32-bit row, wide enough for the four-word groups: every alpha,
// runs of opaque and of transparent words, a background whose top byte is set; the part blend
// leaves everything outside its part alone.
TEST(Blend, InPlaceMatchesTheFormulaForEveryAlphaAndLeavesOtherPixels) {
    const int w = 259, h = 4;  // not a multiple of four: the last words go one by one
    ShapeImage shape;
    shape.width = w + 1;
    shape.height = h;
    for (int j = 0; j < h; j++)
        for (int i = 0; i <= w; i++) {
            const uint32_t a = j == 0   ? static_cast<uint32_t>(i) & 255
                               : j == 1 ? (i / 9 % 2 ? 255u : 0u)
                               : j == 2 ? (i / 5 % 3 == 0 ? 255u : (i * 37u) & 255)
                                        : 0u;
            shape.pixels.push_back(a << 24 | (i * 7u & 255) << 16 |
                                   ((i * 13u + j * 50u) & 255) << 8 | (255 - (i & 255)));
        }
    auto background = [](int i, int j) {
        return 0xAB000000u | ((i * 29u + j) & 255) << 16 | (i * 3u & 255) << 8 | (j * 80u & 255);
    };
    struct Part {
        const char* what;
        int x, y, pw, ph;
    } parts[] = {{"whole", 0, 0, w, h}, {"part", 3, 1, 250, 2}, {"narrow", 1, 0, 3, h}};
    for (const Part& p : parts) {
        std::vector<uint32_t> data;
        XImage img = image_over(data, w, h, background);
        ASSERT_TRUE(blends_in_place(&img));
        blend_part_in_place(shape, &img, 1, 0, p.x, p.y, p.pw, p.ph);
        int mismatches = 0;
        for (int j = 0; j < h; j++)
            for (int i = 0; i < w; i++) {
                const bool inside = i >= p.x && i < p.x + p.pw && j >= p.y && j < p.y + p.ph;
                const uint32_t want =
                    inside
                        ? reference_over(shape.pixels[static_cast<size_t>(j) * shape.width + i + 1],
                                         background(i, j))
                        : background(i, j);
                const uint32_t got = data[static_cast<size_t>(j) * w + i];
                if (got != want && mismatches++ < 5)
                    ADD_FAILURE() << p.what << " at " << i << "," << j << std::hex << ": " << got
                                  << " != " << want;
            }
        EXPECT_EQ(mismatches, 0) << p.what;
    }
}

// A rendered shape keeps its interior apart: a part that crosses it, or the whole image,
// blends as the shape's pixels say, in place and through the plain path alike.
TEST(Blend, PartsAcrossTheInteriorBlendAsTheShapesPixels) {
    ShapeKey key;
    key.w = 60;
    key.h = 30;
    key.radius = 8;
    key.border_px = 1;
    key.shadow_dy = 3;
    key.shadow_blur = 6;
    key.shadow_opacity = 0.3;
    key.top = {200, 120, 40};
    key.bottom = {40, 90, 210};
    key.border = {250, 250, 250};
    const ShapeImage shape = render_shape_argb(key);
    ASSERT_GT(shape.opaque_x1, shape.opaque_x0);
    const int w = shape.width, h = shape.height;
    auto background = [](int i, int j) {
        return ((i * 29u + j) & 255) << 16 | (i * 3u & 255) << 8;
    };
    struct Part {
        const char* what;
        int x, y, pw, ph;
    } parts[] = {
        {"whole", 0, 0, w, h},
        {"from inside the interior out", shape.opaque_x0 + 3, 2, w - shape.opaque_x0 - 3, h - 4},
        {"inside the interior", shape.opaque_x0 + 1, shape.opaque_y0, 5, 3}};
    for (const Part& p : parts) {
        std::vector<uint32_t> data;
        XImage img = image_over(data, w, h, background);
        blend_part_in_place(shape, &img, 0, 0, p.x, p.y, p.pw, p.ph);
        std::vector<uint32_t> plain(static_cast<size_t>(p.pw) * p.ph), part_data;
        XImage part = image_over(part_data, p.pw, p.ph,
                                 [&](int i, int j) { return background(p.x + i, p.y + j); });
        blend_over(shape, &part, p.x, p.y, p.pw, p.ph, plain);
        int mismatches = 0;
        for (int j = p.y; j < p.y + p.ph; j++)
            for (int i = p.x; i < p.x + p.pw; i++) {
                const uint32_t want = reference_over(shape_pixel(shape, i, j), background(i, j));
                const uint32_t in_place = data[static_cast<size_t>(j) * w + i],
                               through = plain[static_cast<size_t>(j - p.y) * p.pw + (i - p.x)];
                if ((in_place != want || through != want) && mismatches++ < 5)
                    ADD_FAILURE() << p.what << " at " << i << "," << j << std::hex << ": "
                                  << in_place << " / " << through << " != " << want;
            }
        EXPECT_EQ(mismatches, 0) << p.what;
    }
}

// Ten bits a channel, as a depth-30 TrueColor visual packs them: 8-bit colours survive the
// trip through the masks, the blend works on the unpacked colours, and a pixel under a
// transparent word keeps its ten bits exactly.
TEST(Blend, ThroughTenBitMasks) {
    Visual visual{};
    visual.c_class = TrueColor;
    visual.red_mask = 0x3FF00000;
    visual.green_mask = 0xFFC00;
    visual.blue_mask = 0x3FF;
    const PixelPacking packing = packing_of(&visual);
    ASSERT_FALSE(packing.rgb888);
    for (uint32_t v = 0; v < 256; v++)
        ASSERT_EQ(packing.unpack(packing.pack(v << 16 | v << 8 | v)), v << 16 | v << 8 | v) << v;
    EXPECT_EQ(packing.pack(0xFF0000), 0x3FF00000u);
    EXPECT_EQ(packing.unpack(0x3FF), 0xFFu);

    ShapeImage shape;
    shape.width = 4;
    shape.height = 1;
    shape.pixels = {0xFF123456, 0x00ABCDEF, 0x80FF0000, 0x40000000};
    // red 1023 and blue 1: no 8-bit colour packs to that
    const unsigned long odd = 0x3FF00001, blue = packing.pack(0x0000FF),
                        grey = packing.pack(0x808080);
    const unsigned long background[] = {grey, odd, blue, grey};
    std::vector<char> data;
    XImage img = image_in_layout(data, 4, 1, 30, 32, LSBFirst, visual.red_mask, visual.green_mask,
                                 visual.blue_mask);
    ASSERT_NE(XInitImage(&img), 0);
    for (int i = 0; i < 4; i++) XPutPixel(&img, i, 0, background[i]);
    std::vector<uint32_t> out(4, 0xDEADBEEF);
    blend_through_masks(shape, &img, 0, 0, 4, 1, packing, out);
    const std::vector<uint32_t> want = {
        static_cast<uint32_t>(packing.pack(0x123456)),  // opaque: the shape
        static_cast<uint32_t>(odd),                     // transparent: the pixel as it was
        static_cast<uint32_t>(packing.pack(0x80007F)),  // half red over blue
        static_cast<uint32_t>(packing.pack(0x5F5F5F)),  // the shadow's black at 64 over grey
    };
    EXPECT_EQ(out, want);
}
