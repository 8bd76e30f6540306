// The twelve built-in colour themes: constant rows looked up by name.
#pragma once

#include <cstdio>

#include "toolkit/render/theme_table.h"

// The chosen row, or null when no theme was chosen. Set by the option parser.
extern const Theme* current_theme;

// Exact, case-sensitive lookup by name in table order; null for an unknown or empty name.
const Theme* find_theme(const char* name);

// Header line and one line per row, in table order.
void print_theme_list(FILE* out);
