// Rounding and shadow parameters taken from the colour theme, and the environment
// switches that turn soft shapes and the caches off.
#pragma once

#include "toolkit/render/rgb.h"

struct Theme;

struct RoundedStyle {
    bool enabled = false;
    double radius_scale_large = 1.1;
    double radius_scale_small = 0.5;
    double padding_scale = 0.9;
    int base_size = 16;
    int border_px = 1;
    int shadow_dy = 6;
    int shadow_blur = 16;
    double shadow_opacity = 0.45;
    double lighten_amount = 0.07;
    double darken_amount = 0.05;
    Rgb backdrop{13, 17, 23};
};

extern RoundedStyle rounded_style;

// Fills rounded_style from the chosen theme; a null theme or BRAMBLE_ROUNDED of "0"/"off"
// leaves soft shapes off for the whole run.
void init_rounded_style(const Theme* theme);

// Soft shapes allowed now: enabled, and BRAMBLE_ROUNDED (read on every call) is not "0"/"off".
bool rounding_active();

// BRAMBLE_NO_CACHE is exactly "1" or "on"; read once, on the first call, then remembered.
bool cache_disabled();

// Double to int, halves away from zero: the one rounding rule of the toolkit. Inline, as the
// rasteriser calls it a few times per pixel: within +-2^30 the integer part and the remainder
// (exact there) decide it without a call to round; the rest goes through std::round.
int round_half_away_far(double v);
inline int round_half_away(double v) {
    if (!(v > -1073741824.0 && v < 1073741824.0)) return round_half_away_far(v);
    const int whole = static_cast<int>(v);  // toward zero
    const double rest = v - whole;
    return rest >= 0.5 ? whole + 1 : rest <= -0.5 ? whole - 1 : whole;
}

// One gradient step toward white / black by the style's amounts, per channel.
Rgb lighten(const Rgb& c);
Rgb darken(const Rgb& c);
