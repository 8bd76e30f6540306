// A slow, obviously per-pixel rendering of a soft shape, for comparing the rasteriser with.
#pragma once

#include "toolkit/render/raster.h"

ShapeImage reference_shape_argb(const ShapeKey& key);
