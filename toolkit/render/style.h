// Named looks and the drawing context every widget paints through.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "toolkit/render/rgb.h"

struct Style {
    unsigned long bg = 0;
    unsigned long bg_active = 0;
    unsigned long border = 0;
    unsigned long fg = 0;
    Rgb bg_rgb;
    Rgb bg_active_rgb;
    Rgb border_rgb;
    Rgb fg_rgb;
    bool valid = false;
    int corner_radius = 0;
    int border_width = 1;
    XFontStruct* font = nullptr;
    std::string name;
};

struct StyleRegistry {
    std::vector<Style> styles;
    Display* display = nullptr;
    Window window = 0;
    int screen = 0;
    GC gc = nullptr;
    int current = 0;

    // Allocates the four colours and loads the font (falling back to "fixed", then
    // "helvetica"); when no font loads, prints one line on stdout and registers nothing.
    void add_style(const std::string& name, const Rgb& bg, const Rgb& bg_active, const Rgb& border,
                   const Rgb& fg, int corner_radius, int border_width,
                   const std::string& font_name);
    // A copy of the first style with that name; else the current style (resetting an
    // out-of-range current to 0); else the empty style.
    Style lookup(const std::string& style_name);
    // Drops every style; fonts and colours stay allocated.
    void release();
};
