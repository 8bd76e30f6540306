// The twelve built-in colour themes: constant rows looked up by name.
#pragma once

#include <cstdint>
#include <cstdio>

struct ThemeColor {
    uint8_t r, g, b;
};

struct Theme {
    const char* name;  // command-line key, lower case with hyphens
    const char* display_name;
    const char* description;
    bool dark;
    ThemeColor colors[18];  // 0 window bg, 1 text, 2 surface, 3 accent, 4 selection,
                            // 5 active surface, 6 muted text, 7..17 rest of the palette
};

constexpr int theme_count = 12;
using ThemeTable = Theme[theme_count];
extern const ThemeTable theme_table;

// The chosen row, or null when no theme was chosen. Set by the option parser.
extern const Theme* current_theme;
// The GUI's copy of the chosen theme, made by the entry after parsing.
extern const Theme* app_theme;

// Exact, case-sensitive lookup by name in table order; null for an unknown or empty name.
const Theme* find_theme(const char* name);

// Header line and one line per row, in table order.
void print_theme_list(FILE* out);
