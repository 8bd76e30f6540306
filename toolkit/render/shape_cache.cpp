/*
 * Maps each distinct shape key to its rendered image, so that repeated drawing costs a hash
 * lookup. A miss renders first, then empties a map that is over the limit, then inserts.
 * References handed out earlier survive other insertions but not a clearing.
 */
#include "toolkit/render/shape_cache.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace {

// FNV-1a over every field; colours enter as r<<16 | g<<8 | b.
struct ShapeKeyHash {
    size_t operator()(const ShapeKey& k) const {
        uint64_t h = 1469598103934665603ull;
        auto mix = [&h](uint64_t v) {
            h ^= v;
            h *= 1099511628211ull;
        };
        // Packs a colour into one word before mixing: 13, 17, 23 enters as 0x0D1117.
        auto mix_rgb = [&mix](const Rgb& c) {
            mix(static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 |
                static_cast<uint32_t>(c.b));
        };
        mix(static_cast<uint32_t>(k.w));
        mix(static_cast<uint32_t>(k.h));
        mix(static_cast<uint32_t>(k.radius));
        mix(static_cast<uint32_t>(k.border_px));
        mix(static_cast<uint32_t>(k.shadow_dy));
        mix(static_cast<uint32_t>(k.shadow_blur));
        double opacity = k.shadow_opacity == 0.0 ? 0.0 : k.shadow_opacity;  // -0.0 equals 0.0
        uint64_t bits;
        std::memcpy(&bits, &opacity, sizeof bits);
        mix(bits);
        mix_rgb(k.top);
        mix_rgb(k.bottom);
        mix_rgb(k.border);
        mix_rgb(k.backdrop);
        return static_cast<size_t>(h);
    }
};

constexpr size_t shape_cache_limit = 1024;

}  // namespace

static std::unordered_map<ShapeKey, ShapeImage, ShapeKeyHash> shape_cache;

const ShapeImage& cached_shape(const ShapeKey& key) {
    auto hit = shape_cache.find(key);
    if (hit != shape_cache.end()) return hit->second;
    ShapeImage image = render_shape_argb(key);
    // Clearing comes before the insertion, so the reference returned below is to a live entry. The
    // test is "more than", so the map can reach 1025 entries.
    if (shape_cache.size() > shape_cache_limit) shape_cache.clear();
    return shape_cache.emplace(key, std::move(image)).first->second;
}

size_t shape_cache_size() { return shape_cache.size(); }

void clear_shape_cache() { shape_cache.clear(); }
