// Blending shape words over read-back backgrounds of the layouts a server may send.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <vector>

#include "toolkit/render/blend.h"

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
        std::vector<char> data(64, 0);
        XImage img{};
        img.width = 3;
        img.height = 2;
        img.format = ZPixmap;
        img.data = data.data();
        img.byte_order = l.byte_order;
        img.bitmap_unit = 32;
        img.bitmap_bit_order = l.byte_order;
        img.bitmap_pad = 32;
        img.depth = 24;
        img.bits_per_pixel = l.bits_per_pixel;
        img.bytes_per_line = 16;
        img.red_mask = 0xFF0000;
        img.green_mask = 0xFF00;
        img.blue_mask = 0xFF;
        ASSERT_NE(XInitImage(&img), 0) << l.what;
        for (int j = 0; j < 2; j++)
            for (int i = 0; i < 3; i++) XPutPixel(&img, i, j, background[j * 3 + i]);
        std::vector<uint32_t> out(6, 0xDEADBEEF);
        blend_over(shape, &img, 1, 1, 3, 2, out);
        EXPECT_EQ(out, want) << l.what;
    }
}
