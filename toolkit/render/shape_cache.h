// Rasterised soft shapes, kept per ShapeKey for the life of the process.
#pragma once

#include <cstddef>

#include "toolkit/render/raster.h"

// The image of key, rasterised on the first request. The cache is emptied completely when it
// holds more than 1024 entries and a new shape must go in. The reference lives until then.
const ShapeImage& cached_shape(const ShapeKey& key);

size_t shape_cache_size();
void clear_shape_cache();
