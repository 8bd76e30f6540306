/*
 * Defines the shared theme pointer, null until program code sets it.
 */
#include "toolkit/render/theme.h"

const Theme* app_theme = nullptr;
