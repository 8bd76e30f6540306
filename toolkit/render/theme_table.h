// The twelve built-in colour themes as plain data: constant rows in lookup order. Apart from
// the toolkit, so that a console run (a chart's colours) reads them without loading X.
#pragma once

#include "toolkit/render/theme.h"

constexpr int theme_count = 12;
using ThemeTable = Theme[theme_count];
extern const ThemeTable theme_table;
