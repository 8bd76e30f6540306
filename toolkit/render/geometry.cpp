/*
 * Derives radii and padding from one font-dependent base length, so they scale together, and tests
 * points against the resulting rounded outline.
 */
#include "toolkit/render/geometry.h"

#include <algorithm>

#include "toolkit/render/rounded_style.h"
#include "toolkit/render/text.h"

// Radii and padding grow with the font, but never beyond this base length.
static int base_length(int font_height) {
    // With a base size of 14, a 10 pixel font gives 14, a 20 pixel font 20 and a 50 pixel font 40.
    return std::min(std::max(rounded_style.base_size, font_height), 40);
}

int corner_radius(int w, int h, int font_height) {
    const bool large = h >= 90 || w >= 300;
    const double factor =
        large ? rounded_style.radius_scale_large : rounded_style.radius_scale_small;
    int r = round_half_away(base_length(font_height) * factor);
    r = std::min(r, std::min(w, h) / 2);
    return std::max(r, 0);
}

int button_face_radius(int w, int h, int font_height) {
    const int r = round_half_away(base_length(font_height) * rounded_style.radius_scale_small);
    const int half = std::min(w, h) / 2;
    return half >= r ? r : std::max(half, 0);
}

int rounded_padding(int font_height) {
    return round_half_away(base_length(font_height) * rounded_style.padding_scale);
}

int content_padding(const XFontStruct* font) {
    if (!rounding_active()) return 2;
    return std::max(2, rounded_padding(font_height(font)));
}

bool hit_rounded_rect(int px, int py, int x1, int y1, int x2, int y2, int radius) {
    if (px < x1 || px > x2 || py < y1 || py > y2) return false;
    if (!rounding_active() || radius <= 0) return true;
    // The point is measured from the nearest point of the box shrunk by l. Capping l at half the
    // shorter side keeps each clamp's bounds in order. For a box from 0 to 20 with radius 5, (2,
    // 2) gives 9 + 9 <= 25, a hit; (0, 0) gives 50, a miss.
    const int l = std::min(std::min(x2 - x1, y2 - y1) >> 1, radius);
    const long long cx = std::clamp(px, x1 + l, x2 - l);
    const long long cy = std::clamp(py, y1 + l, y2 - l);
    const long long dx = px - cx, dy = py - cy;
    return dx * dx + dy * dy <= static_cast<long long>(l) * l;
}
