/*
 * Keeps the list of looks that widgets paint with. add_style passes display and screen to the
 * colour and font helpers, so both must be set before the first call, and it appends a style only
 * once a font has loaded. lookup hands back copies, which still share the font pointer and colour
 * pixels with the stored style.
 */
#include <cstdio>

#include "toolkit/render/colors.h"
#include "toolkit/render/style.h"
#include "toolkit/render/text.h"

// The fonts add_style tried, as the failure line names them.
static std::string font_failure_line(const std::string& font_name) {
    std::string line = "Failed to load any font (tried: ";
    // load_font gives null for an empty name, so an empty font_name was never really tried and is
    // left out of the list.
    if (!font_name.empty()) line += font_name + ", ";
    return line + "fixed, helvetica)\n";
}

void StyleRegistry::add_style(const std::string& name, const Rgb& bg, const Rgb& bg_active,
                              const Rgb& border, const Rgb& fg, int corner_radius, int border_width,
                              const std::string& font_name) {
    Style s;
    s.bg = alloc_color(display, screen, bg.r, bg.g, bg.b);
    s.bg_active = alloc_color(display, screen, bg_active.r, bg_active.g, bg_active.b);
    s.border = alloc_color(display, screen, border.r, border.g, border.b);
    s.fg = alloc_color(display, screen, fg.r, fg.g, fg.b);
    s.bg_rgb = bg;
    s.bg_active_rgb = bg_active;
    s.border_rgb = border;
    s.fg_rgb = fg;

    XFontStruct* font = load_font(display, font_name);
    if (!font) font = load_font(display, "fixed");
    if (!font) font = load_font(display, "helvetica");
    if (!font) {
        std::fputs(font_failure_line(font_name).c_str(), stdout);
        std::fflush(stdout);
        // Leaving before push_back keeps the list and the meaning of current unchanged.
        return;
    }
    s.valid = true;
    s.corner_radius = corner_radius;
    s.border_width = border_width;
    s.font = font;
    s.name = name;
    styles.push_back(std::move(s));
}

Style StyleRegistry::lookup(const std::string& style_name) {
    if (!style_name.empty()) {
        // Duplicate names are kept, and the earliest one wins; an empty name skips the search.
        for (const Style& s : styles)
            if (s.name == style_name) return s;
    }
    if (styles.empty()) return Style{};
    // The reset is stored: with two styles, a current of 2 becomes 0 and stays 0.
    if (current < 0 || current >= static_cast<int>(styles.size())) current = 0;
    return styles[static_cast<size_t>(current)];
}

// Swapping with a temporary also gives back the vector's memory, which clear() would keep.
void StyleRegistry::release() { std::vector<Style>().swap(styles); }
