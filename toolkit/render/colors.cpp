#include "toolkit/render/colors.h"

#include <functional>
#include <map>
#include <tuple>

#include "toolkit/render/rounded_style.h"

namespace {

struct ColorKey {
    Display* dpy;
    int screen;
    int rgb;  // r<<16 | g<<8 | b of the low bytes
};

struct ColorKeyLess {
    bool operator()(const ColorKey& a, const ColorKey& b) const {
        if (a.dpy != b.dpy) return std::less<Display*>()(a.dpy, b.dpy);
        return std::tie(a.screen, a.rgb) < std::tie(b.screen, b.rgb);
    }
};

}  // namespace

// Every allocation is a server round trip; pixels are kept for the life of the process.
static std::map<ColorKey, unsigned long, ColorKeyLess> color_cache;

unsigned long alloc_color(Display* dpy, int screen, int r, int g, int b) {
    r &= 255;
    g &= 255;
    b &= 255;
    const ColorKey key{dpy, screen, r << 16 | g << 8 | b};
    const bool caching = !cache_disabled();
    if (caching) {
        auto hit = color_cache.find(key);
        if (hit != color_cache.end()) return hit->second;
    }
    // 8-bit channels shifted up by 8, so 255 asks for 65280.
    XColor color{};
    color.red = static_cast<unsigned short>(r << 8);
    color.green = static_cast<unsigned short>(g << 8);
    color.blue = static_cast<unsigned short>(b << 8);
    color.flags = DoRed | DoGreen | DoBlue;
    if (!XAllocColor(dpy, DefaultColormap(dpy, screen), &color)) return BlackPixel(dpy, screen);
    if (caching) color_cache[key] = color.pixel;
    return color.pixel;
}
