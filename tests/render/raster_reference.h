// Slow, obviously per-pixel renderings of a soft shape and of its blend, for comparing the
// rasteriser and the blends with.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/render/raster.h"

ShapeImage reference_shape_argb(const ShapeKey& key);

// Every pixel of img, row-major, width x height.
std::vector<uint32_t> shape_words(const ShapeImage& img);

// Non-premultiplied word s over an opaque background word: per channel
// (s_c A + bg_c (255 - A)) / 255, the top byte 0.
uint32_t reference_over(uint32_t s, uint32_t bg);
