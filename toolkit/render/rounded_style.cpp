/*
 * Holds the one style that soft shapes are drawn with, and the switches around it.
 * init_rounded_style must run before rounding_active can return true, because enabled starts out
 * false. Colour steps read the amounts at call time.
 */
#include "toolkit/render/rounded_style.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "toolkit/render/theme.h"

RoundedStyle rounded_style;

// BRAMBLE_NO_CACHE as read on the first cache use.
enum class CacheSwitch { Unread, On, Off };
static CacheSwitch cache_switch = CacheSwitch::Unread;

static bool rounded_switched_off() {
    const char* v = std::getenv("BRAMBLE_ROUNDED");
    return v && (std::strcmp(v, "0") == 0 || std::strcmp(v, "off") == 0);
}

void init_rounded_style(const Theme* theme) {
    if (!theme || rounded_switched_off()) return;
    // Starts again from the defaults, so a second call keeps nothing of the previous theme.
    rounded_style = RoundedStyle{};
    rounded_style.enabled = true;
    rounded_style.shadow_opacity = theme->dark ? 0.45 : 0.18;
    const ThemeColor& bg = theme->colors[0];
    rounded_style.backdrop = Rgb{bg.r, bg.g, bg.b};
}

bool rounding_active() { return rounded_style.enabled && !rounded_switched_off(); }

bool cache_disabled() {
    if (cache_switch == CacheSwitch::Unread) {
        const char* v = std::getenv("BRAMBLE_NO_CACHE");
        bool off = v && (std::strcmp(v, "1") == 0 || std::strcmp(v, "on") == 0);
        cache_switch = off ? CacheSwitch::Off : CacheSwitch::On;
    }
    return cache_switch == CacheSwitch::Off;
}

int round_half_away_far(double v) { return static_cast<int>(std::round(v)); }

// Moves each channel a share of its distance to 255: at 0.07, 100 becomes 110.85, so 111, and 255
// stays put.
Rgb lighten(const Rgb& c) {
    auto step = [](int v) { return round_half_away(v + (255 - v) * rounded_style.lighten_amount); };
    return Rgb{step(c.r), step(c.g), step(c.b)};
}

// Proportional to the channel itself: at 0.05, 100 becomes 95 and 0 stays 0.
Rgb darken(const Rgb& c) {
    auto step = [](int v) { return round_half_away(v - v * rounded_style.darken_amount); };
    return Rgb{step(c.r), step(c.g), step(c.b)};
}
