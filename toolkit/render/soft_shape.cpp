// draw_soft_shape: a cached soft shape blended over what the drawable already shows.
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "toolkit/render/blend.h"
#include "toolkit/render/rounded_style.h"
#include "toolkit/render/shape_cache.h"
#include "toolkit/render/shapes.h"
#include "toolkit/render/shm_image.h"

namespace {

bool display_takes_soft_shapes(Display* dpy) {
    const int screen = DefaultScreen(dpy);
    const Visual* visual = DefaultVisual(dpy, screen);
    return visual->c_class == TrueColor && DefaultDepth(dpy, screen) >= 24;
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

// Puts 0x00RRGGBB words at (x, y); false when the image cannot be created.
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
    const int cx0 = std::max(ox, 0), cy0 = std::max(oy, 0);
    const int cx1 =
        static_cast<int>(std::min<long long>(dw, static_cast<long long>(ox) + shape.width));
    const int cy1 =
        static_cast<int>(std::min<long long>(dh, static_cast<long long>(oy) + shape.height));
    if (cx1 <= cx0 || cy1 <= cy0) return true;
    const int cw = cx1 - cx0, ch = cy1 - cy0;

    // An area that is not viewable (window unmapped or partly off screen) gives no image:
    // compose onto the backdrop instead.
    AreaImage background = read_area(dpy, d, cx0, cy0, cw, ch);
    if (!background.image) {
        OpaqueShape opaque = render_shape_opaque(key);
        return put_words(dpy, d, gc, opaque.pixels, opaque.width, opaque.height, ox, oy);
    }
    // The usual 32-bit layout is blended where it was read and put back as it is: over a
    // shared segment, no pixel goes through the socket.
    if (blends_in_place(background.image)) {
        blend_in_place(shape, background.image, cx0 - ox, cy0 - oy);
        put_area(dpy, d, gc, background, cx0, cy0);
        release_area(background);
        return true;
    }
    std::vector<uint32_t> out(static_cast<size_t>(cw) * ch, 0u);
    blend_over(shape, background.image, cx0 - ox, cy0 - oy, cw, ch, out);
    release_area(background);
    return put_words(dpy, d, gc, out, cw, ch, cx0, cy0);
}
