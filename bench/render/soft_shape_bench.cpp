// How much a repaint of an unchanged soft shape saves over its first rasterisation.
// The largest shape the GUI draws: the 720 x 360 text-view surface at strength 0.5, with its
// shadow, under the dark theme, blended over a mapped window of the default 760 x 560 size.
// Prints per-iteration times and their ratios, all measured in this run.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/theme.h"
#include "toolkit/render/blend.h"
#include "toolkit/render/raster.h"
#include "toolkit/render/rounded_style.h"
#include "toolkit/render/shape_cache.h"
#include "toolkit/render/shapes.h"
#include "toolkit/render/x_errors.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Scene {
    Display* dpy;
    Window win;
    GC gc;
    Rgb top, bottom, border;
};

// Microseconds per call of f over n calls, the server synchronised after each.
template <typename F>
double time_us(Display* dpy, int n, F f) {
    const auto start = Clock::now();
    for (int i = 0; i < n; i++) {
        f();
        XSync(dpy, False);
    }
    const std::chrono::duration<double, std::micro> spent = Clock::now() - start;
    return spent.count() / n;
}

bool draw(const Scene& s) {
    return draw_soft_shape(s.dpy, s.win, s.gc, 20, 150, 740, 510, 18, s.top, s.bottom, s.border,
                           0.5, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 30;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "soft_shape_bench: cannot open display\n");
        return 1;
    }
    install_x_error_handler();
    const Theme* theme = find_theme("github-dark");
    init_rounded_style(theme);
    const ThemeColor bg = theme->colors[0], surface = theme->colors[2], text = theme->colors[1];

    const int screen = DefaultScreen(dpy);
    const unsigned long bg_pixel = static_cast<unsigned long>(bg.r) << 16 | bg.g << 8 | bg.b;
    Window win =
        XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 20, 20, 760, 560, 0, 0, bg_pixel);
    XSelectInput(dpy, win, StructureNotifyMask);
    XMapWindow(dpy, win);
    for (XEvent ev; XWindowEvent(dpy, win, StructureNotifyMask, &ev), ev.type != MapNotify;) {}
    const Rgb surface_rgb{surface.r, surface.g, surface.b};
    const Scene scene{dpy,
                      win,
                      DefaultGC(dpy, screen),
                      lighten(surface_rgb),
                      darken(surface_rgb),
                      Rgb{text.r, text.g, text.b}};

    if (!draw(scene)) {
        std::fprintf(stderr, "soft_shape_bench: the display takes no soft shapes\n");
        return 1;
    }
    ShapeKey key;
    key.w = 720;
    key.h = 360;
    key.radius = 18;
    key.border_px = rounded_style.border_px;
    key.shadow_dy = rounded_style.shadow_dy;
    key.shadow_blur = rounded_style.shadow_blur;
    key.shadow_opacity = 0.5 * rounded_style.shadow_opacity;
    key.top = scene.top;
    key.bottom = scene.bottom;
    key.border = scene.border;
    key.backdrop = rounded_style.backdrop;

    const double raster = time_us(dpy, n, [&] { render_shape_argb(key); });
    const double first = time_us(dpy, n, [&] {
        clear_shape_cache();
        draw(scene);
    });
    const double cached = time_us(dpy, n, [&] { draw(scene); });

    // the repaint's parts: the read-back, and the blend reading it in place or by XGetPixel
    const ShapeImage& shape = cached_shape(key);
    const int cw = 760, ch = shape.height;  // clipped to the window, as the draw does
    const double read_back = time_us(dpy, n, [&] {
        XDestroyImage(XGetImage(dpy, win, 0, 150 - 24, cw, ch, AllPlanes, ZPixmap));
    });
    XImage* background = XGetImage(dpy, win, 0, 150 - 24, cw, ch, AllPlanes, ZPixmap);
    if (!background) {
        std::fprintf(stderr, "soft_shape_bench: cannot read the window back\n");
        return 1;
    }
    std::vector<uint32_t> out(static_cast<size_t>(cw) * ch);
    const double blend_direct =
        time_us(dpy, n, [&] { blend_over(shape, background, 4, 0, cw, ch, out); });
    background->byte_order = MSBFirst;  // same bytes, now read through XGetPixel
    XInitImage(background);
    const double blend_get_pixel =
        time_us(dpy, n, [&] { blend_over(shape, background, 4, 0, cw, ch, out); });
    XDestroyImage(background);

    std::printf("soft shape 720x360 (image %dx%d), strength 0.5, dark theme, %d iterations\n",
                shape.width, shape.height, n);
    std::printf("  first paint (rasterise, read back, blend, put)  %8.1f us\n", first);
    std::printf("  cached repaint (read back, blend, put)          %8.1f us\n", cached);
    std::printf("  rasterise alone                                 %8.1f us\n", raster);
    std::printf("  read back alone (XGetImage)                     %8.1f us\n", read_back);
    std::printf("  blend, image read in place                      %8.1f us\n", blend_direct);
    std::printf("  blend, image read by XGetPixel                  %8.1f us\n", blend_get_pixel);
    std::printf("  first paint / cached repaint                    %8.2fx\n", first / cached);
    std::printf("  rasterise / blend in place                      %8.2fx\n",
                raster / blend_direct);
    std::printf("  blend by XGetPixel / blend in place             %8.2fx\n",
                blend_get_pixel / blend_direct);
    XCloseDisplay(dpy);
    return 0;
}
