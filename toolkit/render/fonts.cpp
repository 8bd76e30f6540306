#include <functional>
#include <map>
#include <string>

#include "toolkit/render/rounded_style.h"
#include "toolkit/render/text.h"

namespace {

struct FontKey {
    Display* dpy;
    std::string name;
};

// By display first, then the name's bytes.
struct FontKeyLess {
    bool operator()(const FontKey& a, const FontKey& b) const {
        if (a.dpy != b.dpy) return std::less<Display*>()(a.dpy, b.dpy);
        return a.name < b.name;
    }
};

}  // namespace

// Every font loaded successfully, cached or not (with the cache off, a name holds one entry
// for each load), and the cache itself: fonts are never freed (closing the display releases
// them), and this map, never destroyed, keeps them the program's until it ends.
static std::multimap<FontKey, XFontStruct*, FontKeyLess>& font_cache =
    *new std::multimap<FontKey, XFontStruct*, FontKeyLess>;

XFontStruct* load_font(Display* dpy, const std::string& name) {
    if (name.empty()) return nullptr;
    FontKey key{dpy, name};
    if (!cache_disabled()) {
        auto hit = font_cache.find(key);
        if (hit != font_cache.end()) return hit->second;
    }
    XFontStruct* font = XLoadQueryFont(dpy, name.c_str());
    if (font) font_cache.emplace(std::move(key), font);
    return font;
}

int font_height(const XFontStruct* font) { return font ? font->ascent + font->descent : 0; }
