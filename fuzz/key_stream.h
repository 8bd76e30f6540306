// Key streams for the text widgets: each step picks a keysym (the editing and cursor keys,
// or any keysym at all) and what XLookupString would have typed for it.
#pragma once

#include <X11/keysym.h>

#include <string>

#include "fuzz/fuzz_check.h"

struct KeyStep {
    int keysym = 0;
    bool has_typed = false;  // false: typed is null
    std::string typed;
};

inline KeyStep next_key(FuzzInput& in) {
    static const int keys[] = {XK_Return, XK_KP_Enter,  XK_Left, XK_Right,   XK_Home,
                               XK_End,    XK_Up,        XK_Down, XK_Prior,   XK_Next,
                               XK_Delete, XK_BackSpace, XK_Tab,  XK_KP_Left, 'a'};
    constexpr int named = sizeof keys / sizeof keys[0];
    KeyStep step;
    uint8_t choice = in.byte();
    if (choice % (named + 1) == named) {
        step.keysym = in.byte() | (in.byte() << 8) | (in.byte() << 16);
    } else {
        step.keysym = keys[choice % (named + 1)];
    }
    uint8_t typed = in.byte();
    step.has_typed = typed != 0xFF;
    for (int i = 0; step.has_typed && i < typed % 4; ++i)
        step.typed += static_cast<char>(in.byte());
    // What the widget sees ends at the first NUL, as a C string does.
    step.typed = step.typed.substr(0, step.typed.find('\0'));
    return step;
}

inline bool is_printable(char c) { return c >= 32 && c <= 126; }
