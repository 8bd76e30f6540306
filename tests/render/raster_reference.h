// Reading a soft shape's words back in plain row-major order, and the blend the server's
// pixels should show under them, for comparing the drawing with.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/render/raster.h"

// Every pixel of img, row-major, width x height.
std::vector<uint32_t> shape_words(const ShapeImage& img);

// Non-premultiplied word s over an opaque background word: per channel
// (s_c A + bg_c (255 - A)) / 255, the top byte 0.
uint32_t reference_over(uint32_t s, uint32_t bg);
