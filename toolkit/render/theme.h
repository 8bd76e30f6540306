// The colour theme record that the toolkit paints with, and the chosen theme it reads.
// The rows themselves, their lookup and listing belong to the program.
#pragma once

#include <cstdint>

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

// The GUI's copy of the chosen theme, made by the entry after parsing; null without a theme.
extern const Theme* app_theme;
