// draw_soft_shape: a cached soft shape blended over what the drawable already shows.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <X11/Xlibint.h>  // XESetCloseDisplay
#include <X11/Xutil.h>
#undef min  // Xlibint.h's macros, in the way of std::min and std::max
#undef max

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

// Where a shape lands: the drawable, its root and depth, and the caller's GC.
struct Target {
    Display* dpy;
    Drawable d;
    GC gc;
    Window root;
    unsigned depth;
};

// The GC that fills opaque rows, one for each display, root and depth (a GC serves every
// drawable of its root and depth): made at its first use, kept, and freed as its display
// closes.
struct FillGc {
    Display* dpy;
    Window root;
    unsigned depth;
    GC gc;
};
std::vector<FillGc>& fill_gcs = *new std::vector<FillGc>;

int free_fill_gcs(Display* dpy, XExtCodes*) {
    for (auto it = fill_gcs.begin(); it != fill_gcs.end();) {
        if (it->dpy != dpy) {
            ++it;
            continue;
        }
        XFreeGC(dpy, it->gc);
        it = fill_gcs.erase(it);
    }
    return 0;
}

GC fill_gc(const Target& t) {
    bool display_known = false;
    for (const FillGc& f : fill_gcs) {
        if (f.dpy != t.dpy) continue;
        if (f.root == t.root && f.depth == t.depth) return f.gc;
        display_known = true;
    }
    if (!display_known)
        if (XExtCodes* codes = XAddExtension(t.dpy))
            XESetCloseDisplay(t.dpy, codes->extension, free_fill_gcs);
    GC gc = XCreateGC(t.dpy, t.d, 0, nullptr);
    XSetFillStyle(t.dpy, gc, FillSolid);
    fill_gcs.push_back(FillGc{t.dpy, t.root, t.depth, gc});
    return gc;
}

// Fills the opaque rows [y0, y1) x [x0, x1) of the shape (image coordinates; every pixel there
// is its word without the alpha byte, one colour a row) at (ox, oy) + (i, k) of the target: one
// rectangle for each run of rows of one colour. A copy of the caller's GC state that decides
// where and how the pixels land makes a fill land exactly as a put of the same words would.
void fill_opaque_rows(const Target& t, const ShapeImage& shape, int x0, int y0, int x1, int y1,
                      int ox, int oy) {
    GC fill = fill_gc(t);
    XCopyGC(t.dpy, t.gc,
            GCFunction | GCPlaneMask | GCSubwindowMode | GCClipXOrigin | GCClipYOrigin | GCClipMask,
            fill);
    const PixelPacking packing = screen_packing(t.dpy);
    const auto colour_of = [&](int k) { return shape_pixel(shape, x0, k) & 0xFFFFFFu; };
    for (int k = y0; k < y1;) {
        const uint32_t colour = colour_of(k);
        int end = k + 1;
        while (end < y1 && colour_of(end) == colour) end++;
        XSetForeground(t.dpy, fill, packing.pack(colour));
        XFillRectangle(t.dpy, t.d, fill, ox + x0, oy + k, static_cast<unsigned>(x1 - x0),
                       static_cast<unsigned>(end - k));
        k = end;
    }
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

void fill_interior(const Target& t, const ShapeImage& shape, const Part& in, int cx0, int cy0,
                   int ox, int oy) {
    if (in.w > 0 && in.h > 0)
        fill_opaque_rows(t, shape, in.x + cx0 - ox, in.y + cy0 - oy, in.x + in.w + cx0 - ox,
                         in.y + in.h + cy0 - oy, ox, oy);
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

// The part of the drawable (dw x dh) that the shape's image at (ox, oy) covers. A transparent
// word leaves a 24-bit pixel as it was: there only the words inside the image's visible
// bounds need reading and writing back. Empty (w or h <= 0) when nothing lands on it.
Part landing_area(const ShapeImage& shape, int ox, int oy, unsigned dw, unsigned dh,
                  unsigned depth) {
    const bool trim = depth == 24;
    const long long vx0 = trim ? shape.visible_x0 : 0, vy0 = trim ? shape.visible_y0 : 0;
    const long long vx1 = trim ? shape.visible_x1 : shape.width,
                    vy1 = trim ? shape.visible_y1 : shape.height;
    const int cx0 = static_cast<int>(std::max<long long>(ox + vx0, 0)),
              cy0 = static_cast<int>(std::max<long long>(oy + vy0, 0));
    const int cx1 = static_cast<int>(std::min<long long>(dw, ox + vx1));
    const int cy1 = static_cast<int>(std::min<long long>(dh, oy + vy1));
    return Part{cx0, cy0, cx1 - cx0, cy1 - cy0};
}

// The opaque interior does not depend on what lies under it: only the frame around it is
// read and blended, a band at a time, and the interior is filled. Through the socket that
// spares the interior's pixels; over a shared segment each band lands at its start, so a new
// segment takes the faults of its widest band's pages, not of the whole area's. False when a
// band cannot be read.
bool blend_in_bands(const Target& t, const ShapeImage& shape, const Part& area, int ox, int oy) {
    const Part in = interior_part(shape, area.x, area.y, area.w, area.h, ox, oy);
    for (const Part& p : frame_around(area.w, area.h, in))
        if (p.w > 0 && p.h > 0 &&
            !blend_area(t.dpy, t.d, t.gc, shape, area.x + p.x, area.y + p.y, p.w, p.h, ox, oy))
            return false;
    fill_interior(t, shape, in, area.x, area.y, ox, oy);
    return true;
}

// An area that is not viewable (window unmapped or partly off screen) gives no image: the
// shape composed onto the backdrop instead.
bool put_onto_backdrop(const Target& t, const ShapeKey& key, int ox, int oy) {
    OpaqueShape opaque = render_shape_opaque(key);
    const PixelPacking packing = screen_packing(t.dpy);
    if (!packing.rgb888)
        for (uint32_t& word : opaque.pixels) word = static_cast<uint32_t>(packing.pack(word));
    return put_words(t.dpy, t.d, t.gc, opaque.pixels, opaque.width, opaque.height, ox, oy);
}

}  // namespace

bool draw_soft_shape(Display* dpy, Drawable d, GC gc, int x1, int y1, int x2, int y2, int radius,
                     const Rgb& top, const Rgb& bottom, const Rgb& border, double shadow_strength,
                     const Rgb* backdrop) {
    const int w = x2 - x1, h = y2 - y1;
    if (w <= 2 || h <= 2 || !display_takes_soft_shapes(dpy)) return false;
    const ShapeKey key = make_key(w, h, radius, top, bottom, border, shadow_strength, backdrop);
    const ShapeImage& shape = cached_shape(key);

    Target t{dpy, d, gc, 0, 0};
    int gx, gy;
    unsigned int dw, dh, bw;
    if (!XGetGeometry(dpy, d, &t.root, &gx, &gy, &dw, &dh, &bw, &t.depth)) return false;
    const int ox = x1 - shape.margin, oy = y1 - shape.margin;
    const Part area = landing_area(shape, ox, oy, dw, dh, t.depth);
    if (area.w <= 0 || area.h <= 0) return true;

    // A small interior is read with the rest: the three more round trips of the bands cost more.
    const long interior_pixels =
        static_cast<long>(shape.opaque_x1 - shape.opaque_x0) * (shape.opaque_y1 - shape.opaque_y0);
    if (interior_pixels > banded_interior_from)
        return blend_in_bands(t, shape, area, ox, oy) || put_onto_backdrop(t, key, ox, oy);
    AreaImage background = read_area(dpy, d, area.x, area.y, area.w, area.h);
    if (!background.image) return put_onto_backdrop(t, key, ox, oy);
    return blend_onto(dpy, d, gc, shape, background, area.x, area.y, area.w, area.h, ox, oy);
}
