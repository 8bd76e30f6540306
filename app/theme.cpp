/*
 * Both functions walk theme_table itself, so a row added there can be both chosen and listed;
 * find_theme returns a pointer into that table, not a copy to free.
 */
#include "app/theme.h"

#include <cstring>

const Theme* current_theme = nullptr;

const Theme* find_theme(const char* name) {
    if (!name || !*name) return nullptr;
    for (const Theme& t : theme_table)
        if (std::strcmp(t.name, name) == 0) return &t;
    return nullptr;
}

void print_theme_list(FILE* out) {
    std::fprintf(out, "Available themes (--theme <name> or BRAMBLE_THEME=<name>):\n");
    for (const Theme& t : theme_table)
        std::fprintf(out, "  %-20s %s (%s)\n", t.name, t.description, t.dark ? "dark" : "light");
}
