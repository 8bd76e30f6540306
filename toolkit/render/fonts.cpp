#include <functional>
#include <map>
#include <string>
#include <vector>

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

// Only successful loads.
static std::map<FontKey, XFontStruct*, FontKeyLess> font_cache;

// Every font ever loaded, cached or not: fonts are never freed (closing the display releases
// them), and this list, never destroyed, keeps them the program's until it ends.
static std::vector<XFontStruct*>& loaded_fonts = *new std::vector<XFontStruct*>;

XFontStruct* load_font(Display* dpy, const std::string& name) {
    if (name.empty()) return nullptr;
    const bool caching = !cache_disabled();
    FontKey key{dpy, name};
    if (caching) {
        auto hit = font_cache.find(key);
        if (hit != font_cache.end()) return hit->second;
    }
    XFontStruct* font = XLoadQueryFont(dpy, name.c_str());
    if (font) loaded_fonts.push_back(font);
    if (font && caching) font_cache.emplace(std::move(key), font);
    return font;
}

int font_height(const XFontStruct* font) { return font ? font->ascent + font->descent : 0; }
