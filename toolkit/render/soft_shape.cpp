// draw_soft_shape: a cached soft shape blended over what the drawable already shows.
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "toolkit/render/blend.h"
#include "toolkit/render/pixel_packing.h"
#include "toolkit/render/rounded_style.h"
#include "toolkit/render/shape_cache.h"
#include "toolkit/render/shapes.h"
#include "toolkit/render/shm_image.h"

namespace {

// Interiors of more than this many pixels are left out of the read: measured with bench/gui
// over MIT-SHM and the socket, the buttons' and the entry's (3,660 to 15,708 pixels) cost less
// read with their frame, the text view's (242,792) far more.
constexpr long banded_interior_from = 16384;

bool display_takes_soft_shapes(Display* dpy) {
    const int screen = DefaultScreen(dpy);
    const Visual* visual = DefaultVisual(dpy, screen);
    return visual->c_class == TrueColor && DefaultDepth(dpy, screen) >= 24;
}

// Shapes are rasterised as 0x00RRGGBB words; a visual with other masks (30-bit TrueColor)
// takes them packed through its own.
PixelPacking screen_packing(Display* dpy) {
    return packing_of(DefaultVisual(dpy, DefaultScreen(dpy)));
}

ShapeKey make_key(int w, int h, int radius, const Rgb& top, const Rgb& bottom, const Rgb& border,
                  double shadow_strength, const Rgb* backdrop) {
    ShapeKey key;
    key.w = w;
    key.h = h;
    key.radius = std::min(radius, std::min(w, h) >> 1);
    key.border_px = rounded_style.border_px;
    key.shadow_dy = rounded_style.shadow_dy;
    key.shadow_blur = rounded_style.shadow_blur;
    key.shadow_opacity = shadow_strength * rounded_style.shadow_opacity;
    key.top = top;
    key.bottom = bottom;
    key.border = border;
    key.backdrop = backdrop ? *backdrop : rounded_style.backdrop;
    return key;
}

// Puts pixel words (0x00RRGGBB, or packed through the visual's masks) at (x, y); false when the
// image cannot be created.
bool put_words(Display* dpy, Drawable d, GC gc, std::vector<uint32_t>& words, int w, int h, int x,
               int y) {
    const int screen = DefaultScreen(dpy);
    XImage* image = XCreateImage(dpy, DefaultVisual(dpy, screen), DefaultDepth(dpy, screen),
                                 ZPixmap, 0, reinterpret_cast<char*>(words.data()), w, h, 32, 0);
    if (!image) return false;
    image->byte_order = LSBFirst;
    XPutImage(dpy, d, gc, image, 0, 0, x, y, w, h);
    image->data = nullptr;  // the words belong to the vector
    XDestroyImage(image);
    return true;
}

// Fills the opaque rows [y0, y1) x [x0, x1) of the shape (image coordinates; every pixel there
// is its word without the alpha byte, one colour a row) at (ox, oy) + (i, k) of d: one
// rectangle for each run of rows of one colour. A copy of gc's state that decides where and how
// the pixels land makes a fill land exactly as a put of the same words would.
void fill_opaque_rows(Display* dpy, Drawable d, GC gc, const ShapeImage& shape, int x0, int y0,
                      int x1, int y1, int ox, int oy) {
    GC fill = XCreateGC(dpy, d, 0, nullptr);
    XCopyGC(dpy, gc,
            GCFunction | GCPlaneMask | GCSubwindowMode | GCClipXOrigin | GCClipYOrigin | GCClipMask,
            fill);
    XSetFillStyle(dpy, fill, FillSolid);
    const PixelPacking packing = screen_packing(dpy);
    const auto colour_of = [&](int k) { return shape_pixel(shape, x0, k) & 0xFFFFFFu; };
    for (int k = y0; k < y1;) {
        const uint32_t colour = colour_of(k);
        int end = k + 1;
        while (end < y1 && colour_of(end) == colour) end++;
        XSetForeground(dpy, fill, packing.pack(colour));
        XFillRectangle(dpy, d, fill, ox + x0, oy + k, static_cast<unsigned>(x1 - x0),
                       static_cast<unsigned>(end - k));
        k = end;
    }
    XFreeGC(dpy, fill);
}

// A rectangle of the clipped area, in its coordinates.
struct Part {
    int x, y, w, h;
};

// The shape's opaque interior within the cw x ch area at (cx0, cy0), the shape's image
// lying at (ox, oy).
Part interior_part(const ShapeImage& shape, int cx0, int cy0, int cw, int ch, int ox, int oy) {
    const int x0 = std::clamp(ox + shape.opaque_x0 - cx0, 0, cw);
    const int x1 = std::clamp(ox + shape.opaque_x1 - cx0, x0, cw);
    const int y0 = std::clamp(oy + shape.opaque_y0 - cy0, 0, ch);
    const int y1 = std::clamp(oy + shape.opaque_y1 - cy0, y0, ch);
    return Part{x0, y0, x1 - x0, y1 - y0};
}

// The four bands of the area around inner (some may be empty): above, below, left, right.
std::array<Part, 4> frame_around(int cw, int ch, const Part& in) {
    return {Part{0, 0, cw, in.y}, Part{0, in.y + in.h, cw, ch - in.y - in.h},
            Part{0, in.y, in.x, in.h}, Part{in.x + in.w, in.y, cw - in.x - in.w, in.h}};
}

void fill_interior(Display* dpy, Drawable d, GC gc, const ShapeImage& shape, const Part& in,
                   int cx0, int cy0, int ox, int oy) {
    if (in.w > 0 && in.h > 0)
        fill_opaque_rows(dpy, d, gc, shape, in.x + cx0 - ox, in.y + cy0 - oy,
                         in.x + in.w + cx0 - ox, in.y + in.h + cy0 - oy, ox, oy);
}

// Blends the shape (its image at (ox, oy)) over background, the w x h area read at (x, y),
// puts it back and releases background. The usual 32-bit layout is blended where it was read
// and put back as it is: over a shared segment, no pixel goes through the socket.
bool blend_onto(Display* dpy, Drawable d, GC gc, const ShapeImage& shape, AreaImage& background,
                int x, int y, int w, int h, int ox, int oy) {
    const PixelPacking packing = screen_packing(dpy);
    if (packing.rgb888 && blends_in_place(background.image)) {
        blend_in_place(shape, background.image, x - ox, y - oy);
        put_area(dpy, d, gc, background, x, y);
        release_area(background);
        return true;
    }
    std::vector<uint32_t> out(static_cast<size_t>(w) * h, 0u);
    if (packing.rgb888)
        blend_over(shape, background.image, x - ox, y - oy, w, h, out);
    else
        blend_through_masks(shape, background.image, x - ox, y - oy, w, h, packing, out);
    release_area(background);
    return put_words(dpy, d, gc, out, w, h, x, y);
}

// Reads the w x h area at (x, y) of d and blends the shape over it. False when the area
// cannot be read.
bool blend_area(Display* dpy, Drawable d, GC gc, const ShapeImage& shape, int x, int y, int w,
                int h, int ox, int oy) {
    AreaImage background = read_area(dpy, d, x, y, w, h);
    return background.image && blend_onto(dpy, d, gc, shape, background, x, y, w, h, ox, oy);
}

}  // namespace

bool draw_soft_shape(Display* dpy, Drawable d, GC gc, int x1, int y1, int x2, int y2, int radius,
                     const Rgb& top, const Rgb& bottom, const Rgb& border, double shadow_strength,
                     const Rgb* backdrop) {
    const int w = x2 - x1, h = y2 - y1;
    if (w <= 2 || h <= 2 || !display_takes_soft_shapes(dpy)) return false;
    const ShapeKey key = make_key(w, h, radius, top, bottom, border, shadow_strength, backdrop);
    const ShapeImage& shape = cached_shape(key);

    // clip to the drawable
    Window root;
    int gx, gy;
    unsigned int dw, dh, bw, depth;
    if (!XGetGeometry(dpy, d, &root, &gx, &gy, &dw, &dh, &bw, &depth)) return false;
    const int ox = x1 - shape.margin, oy = y1 - shape.margin;
    // A transparent word leaves a 24-bit pixel as it was: there only the words inside the
    // image's visible bounds need reading and writing back.
    const bool trim = depth == 24;
    const long long vx0 = trim ? shape.visible_x0 : 0, vy0 = trim ? shape.visible_y0 : 0;
    const long long vx1 = trim ? shape.visible_x1 : shape.width,
                    vy1 = trim ? shape.visible_y1 : shape.height;
    const int cx0 = static_cast<int>(std::max<long long>(ox + vx0, 0)),
              cy0 = static_cast<int>(std::max<long long>(oy + vy0, 0));
    const int cx1 = static_cast<int>(std::min<long long>(dw, ox + vx1));
    const int cy1 = static_cast<int>(std::min<long long>(dh, oy + vy1));
    if (cx1 <= cx0 || cy1 <= cy0) return true;
    const int cw = cx1 - cx0, ch = cy1 - cy0;

    // An area that is not viewable (window unmapped or partly off screen) gives no image:
    // compose onto the backdrop instead.
    const auto onto_backdrop = [&] {
        OpaqueShape opaque = render_shape_opaque(key);
        const PixelPacking packing = screen_packing(dpy);
        if (!packing.rgb888)
            for (uint32_t& word : opaque.pixels) word = static_cast<uint32_t>(packing.pack(word));
        return put_words(dpy, d, gc, opaque.pixels, opaque.width, opaque.height, ox, oy);
    };
    const long interior_pixels =
        static_cast<long>(shape.opaque_x1 - shape.opaque_x0) * (shape.opaque_y1 - shape.opaque_y0);
    // The opaque interior does not depend on what lies under it: only the frame around it is
    // read and blended, a band at a time, and the interior is filled. Through the socket that
    // spares the interior's pixels; over a shared segment each band lands at its start, so a
    // new segment takes the faults of its widest band's pages, not of the whole area's. A small
    // interior is read with the rest: the three more round trips of the bands cost more.
    if (interior_pixels > banded_interior_from) {
        const Part in = interior_part(shape, cx0, cy0, cw, ch, ox, oy);
        for (const Part& p : frame_around(cw, ch, in))
            if (p.w > 0 && p.h > 0 &&
                !blend_area(dpy, d, gc, shape, cx0 + p.x, cy0 + p.y, p.w, p.h, ox, oy))
                return onto_backdrop();
        fill_interior(dpy, d, gc, shape, in, cx0, cy0, ox, oy);
        return true;
    }
    AreaImage background = read_area(dpy, d, cx0, cy0, cw, ch);
    if (!background.image) return onto_backdrop();
    return blend_onto(dpy, d, gc, shape, background, cx0, cy0, cw, ch, ox, oy);
}
