#include <string>
#include <unordered_map>

#include "toolkit/render/rounded_style.h"
#include "toolkit/render/text.h"

// Widths are measured on every paint; repeated strings become one lookup.
static std::unordered_map<std::string, int> text_width_cache;
static constexpr size_t text_width_cache_limit = 8192;

int text_width(const XFontStruct* font, const std::string& text) {
    if (!font) return 8 * static_cast<int>(text.size());
    XFontStruct* f = const_cast<XFontStruct*>(font);  // XTextWidth only reads it
    const int length = static_cast<int>(text.size());
    if (cache_disabled()) return XTextWidth(f, text.data(), length);
    // The NUL keeps a font id that is a decimal prefix of another from sharing keys with it.
    std::string key = std::to_string(font->fid);
    key.push_back('\0');
    key += text;
    auto hit = text_width_cache.find(key);
    if (hit != text_width_cache.end()) return hit->second;
    const int width = XTextWidth(f, text.data(), length);
    if (text_width_cache.size() > text_width_cache_limit) text_width_cache.clear();
    text_width_cache.emplace(std::move(key), width);
    return width;
}
