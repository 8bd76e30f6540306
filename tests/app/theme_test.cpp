/*
 * Checks that a theme is found by its exact name only, comparing pointers into the theme table so
 * that the right row is proved.
 */
#include <gtest/gtest.h>

#include "app/theme.h"

TEST(ThemeTable, FindThemeIsExactAndCaseSensitive) {
    struct Case {
        const char* name;
        int row;  // -1: not found
    };
    // Rows are positions in theme_table, so reordering that table breaks these cases.
    const Case cases[] = {
        {"github-dark", 0},  {"dracula", 2},          {"nord", 6},
        {"github-light", 9}, {"solarized-light", 11}, {"Nord", -1},
        {"NORD", -1},        {"GitHub-Dark", -1},     {"nord ", -1},
        {" nord", -1},       {"Solarized Light", -1}, {"", -1},
        {"nor", -1},         {"nordx", -1},
    };
    for (const Case& c : cases) {
        const Theme* want = c.row < 0 ? nullptr : &theme_table[c.row];
        EXPECT_EQ(find_theme(c.name), want) << "'" << c.name << "'";
    }
    EXPECT_EQ(find_theme(nullptr), nullptr);
}
