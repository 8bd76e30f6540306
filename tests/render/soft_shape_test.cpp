// Soft shapes on a real server: the blend over the background, clipping, the cases that fall
// back, and drawing where the background cannot be read back.
#include <gtest/gtest.h>

#include <X11/Xproto.h>

#include <algorithm>

#include "tests/render/raster_reference.h"
#include "tests/render/x_fixture.h"
#include "tests/support/xvfb.h"
#include "toolkit/render/raster.h"
#include "toolkit/render/rounded_style.h"
#include "toolkit/render/shape_cache.h"
#include "toolkit/render/shapes.h"
#include "toolkit/render/style.h"
#include "toolkit/render/x_errors.h"

namespace {

const Rgb window_bg{40, 80, 120};
const Rgb top{230, 120, 60}, bottom{120, 60, 30}, edge{250, 250, 250};

// The key draw_soft_shape builds for a w x h box at strength 0.5 under the dark theme.
ShapeKey key_for(int w, int h, int radius) {
    ShapeKey k;
    k.w = w;
    k.h = h;
    k.radius = std::min(radius, std::min(w, h) / 2);
    k.border_px = 1;
    k.shadow_dy = 6;
    k.shadow_blur = 16;
    k.shadow_opacity = 0.5 * 0.45;
    k.top = top;
    k.bottom = bottom;
    k.border = edge;
    k.backdrop = {13, 17, 23};
    return k;
}

}  // namespace

using SoftShape = XTest;

TEST_F(SoftShape, BlendsOverTheBackgroundAsTheRasterSays) {
    const int ww = 400, wh = 300;
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
    } cases[] = {
        {"inside", 50, 60, 250, 160},
        {"clipped top-left", -30, -20, 120, 60},
        {"clipped bottom-right", 300, 250, 460, 330},
    };
    for (const Case& c : cases) {
        Window win = make_window(0, 0, ww, wh, window_bg);
        ASSERT_TRUE(draw_soft_shape(dpy, win, gc, c.x1, c.y1, c.x2, c.y2, 12, top, bottom, edge,
                                    0.5, nullptr))
            << c.what;
        const ShapeImage shape = render_shape_argb(key_for(c.x2 - c.x1, c.y2 - c.y1, 12));
        const int ox = c.x1 - shape.margin, oy = c.y1 - shape.margin;
        const std::vector<uint32_t> got = read_area(win, 0, 0, ww, wh);
        int mismatches = 0;
        for (int y = 0; y < wh; y++)
            for (int x = 0; x < ww; x++) {
                const int i = x - ox, k = y - oy;
                uint32_t want = word_of(window_bg);
                if (i >= 0 && k >= 0 && i < shape.width && k < shape.height)
                    want = reference_over(shape_pixel(shape, i, k), want);
                if (got[static_cast<size_t>(y) * ww + x] != want && mismatches++ < 5)
                    ADD_FAILURE() << c.what << " at " << x << "," << y << ": " << std::hex
                                  << got[static_cast<size_t>(y) * ww + x] << " != " << want;
            }
        EXPECT_EQ(mismatches, 0) << c.what;
        EXPECT_EQ(first_error().error_code, 0) << c.what;
    }
}

// A shape over another one: the frame around the second one's interior is blended over what
// the first one left there, band by band, and its interior covers the first one.
TEST_F(SoftShape, OverlappingShapesBlendOverWhatLiesBelow) {
    const int ww = 300, wh = 220;
    Window win = make_window(0, 0, ww, wh, window_bg);
    struct Box {
        int x1, y1, x2, y2;
    } boxes[] = {{20, 20, 200, 150}, {90, 70, 280, 200}};
    std::vector<uint32_t> want(static_cast<size_t>(ww) * wh, word_of(window_bg));
    for (const Box& b : boxes) {
        ASSERT_TRUE(draw_soft_shape(dpy, win, gc, b.x1, b.y1, b.x2, b.y2, 12, top, bottom, edge,
                                    0.5, nullptr));
        const ShapeImage shape = render_shape_argb(key_for(b.x2 - b.x1, b.y2 - b.y1, 12));
        const int ox = b.x1 - shape.margin, oy = b.y1 - shape.margin;
        for (int k = 0; k < shape.height; k++)
            for (int i = 0; i < shape.width; i++) {
                const int x = ox + i, y = oy + k;
                if (x < 0 || y < 0 || x >= ww || y >= wh) continue;
                uint32_t& w = want[static_cast<size_t>(y) * ww + x];
                w = reference_over(shape_pixel(shape, i, k), w);
            }
    }
    const std::vector<uint32_t> got = read_area(win, 0, 0, ww, wh);
    int mismatches = 0;
    for (size_t p = 0; p < got.size(); ++p)
        if (got[p] != want[p] && mismatches++ < 5)
            ADD_FAILURE() << "at " << p % ww << "," << p / ww << ": " << std::hex << got[p]
                          << " != " << want[p];
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(first_error().error_code, 0);
}

TEST_F(SoftShape, DeclinesBoxesOfTwoPixelsOrLess) {
    Window win = make_window(0, 0, 100, 100, window_bg);
    const auto before = read_area(win, 0, 0, 100, 100);
    struct Case {
        int x1, y1, x2, y2;
    } cases[] = {{10, 10, 12, 50}, {10, 10, 50, 12}, {10, 10, 10, 10}, {50, 50, 10, 10}};
    for (const Case& c : cases)
        EXPECT_FALSE(draw_soft_shape(dpy, win, gc, c.x1, c.y1, c.x2, c.y2, 4, top, bottom, edge,
                                     0.0, nullptr))
            << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
    EXPECT_EQ(read_area(win, 0, 0, 100, 100), before);
    EXPECT_TRUE(draw_soft_shape(dpy, win, gc, 10, 10, 13, 13, 4, top, bottom, edge, 0.0, nullptr));
}

TEST_F(SoftShape, BoxOutsideTheDrawableDrawsNothingAndSucceeds) {
    Window win = make_window(0, 0, 100, 100, window_bg);
    const auto before = read_area(win, 0, 0, 100, 100);
    // a margin of 24 keeps (125, 10)-(200, 50) wholly beyond the right edge
    EXPECT_TRUE(
        draw_soft_shape(dpy, win, gc, 125, 10, 200, 50, 8, top, bottom, edge, 0.5, nullptr));
    EXPECT_TRUE(
        draw_soft_shape(dpy, win, gc, 10, -80, 60, -27, 8, top, bottom, edge, 0.5, nullptr));
    EXPECT_EQ(read_area(win, 0, 0, 100, 100), before);
    EXPECT_EQ(first_error().error_code, 0);
}

TEST_F(SoftShape, BadDrawableIsRefused) {
    EXPECT_FALSE(
        draw_soft_shape(dpy, 0x7FFFFFF, gc, 10, 10, 60, 40, 8, top, bottom, edge, 0.5, nullptr));
    EXPECT_NE(first_error().error_code, 0);
}

// A window that is not viewable gives BadMatch on read-back: recorded, and the shape is
// composed onto the backdrop instead.
TEST_F(SoftShape, UnreadableBackgroundUsesTheOpaqueRendering) {
    // never mapped
    Window hidden = make_window(0, 0, 200, 200, window_bg, false);
    EXPECT_TRUE(
        draw_soft_shape(dpy, hidden, gc, 20, 20, 180, 120, 10, top, bottom, edge, 0.5, nullptr));
    XSync(dpy, False);
    EXPECT_EQ(first_error(X_GetImage).error_code, BadMatch);

    // mapped, but reaching beyond the right edge of the 1280-pixel screen
    restart_errors();
    Window edge_win = make_window(1200, 100, 200, 200, window_bg);
    EXPECT_TRUE(
        draw_soft_shape(dpy, edge_win, gc, 20, 20, 180, 120, 10, top, bottom, edge, 0.5, nullptr));
    XSync(dpy, False);
    EXPECT_EQ(first_error(X_GetImage).error_code, BadMatch);

    // the visible 80 columns hold the opaque rendering, backdrop and all
    const OpaqueShape opaque = render_shape_opaque(key_for(160, 100, 10));
    const int origin = 20 - 24;
    const std::vector<uint32_t> got = read_area(edge_win, 0, 0, 80, 200);
    int mismatches = 0;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 80; x++) {
            const int i = x - origin, k = y - origin;
            uint32_t want = word_of(window_bg);
            if (i < opaque.width && k < opaque.height)
                want = opaque.pixels[static_cast<size_t>(k) * opaque.width + i];
            if (got[static_cast<size_t>(y) * 80 + x] != want) mismatches++;
        }
    EXPECT_EQ(mismatches, 0);
    // the shadow darkened the backdrop, not the window's own background
    EXPECT_EQ(got[0], 0x0D1117u);
}

// Soft shapes need a 24-bit TrueColor display; elsewhere every caller draws plain.
TEST(SoftShapeDepth16, FallsBackToThePlainRendering) {
    XvfbServer server;
    std::string error;
    ASSERT_TRUE(server.start(error, "640x480x16")) << error;
    Display* d16 = XOpenDisplay(server.display_name.c_str());
    ASSERT_NE(d16, nullptr);
    use_dark_rounding();
    const int screen = DefaultScreen(d16);
    ASSERT_EQ(DefaultDepth(d16, screen), 16);
    Window win = XCreateSimpleWindow(d16, RootWindow(d16, screen), 0, 0, 100, 100, 0, 0, 0);
    GC g = DefaultGC(d16, screen);
    EXPECT_FALSE(draw_soft_shape(d16, win, g, 10, 10, 60, 40, 8, top, bottom, edge, 0.5, nullptr));

    Style s;
    s.valid = true;
    s.bg = 0xF800;  // red in 5-6-5
    s.bg_rgb = {255, 0, 0};
    fill_rounded_rect(d16, win, g, s, 10, 10, 60, 40);
    EXPECT_FALSE(last_soft_fill.set);
    XSync(d16, False);
    XCloseDisplay(d16);
}
