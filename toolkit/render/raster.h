// The software rasteriser of soft shapes: an anti-aliased rounded box with a vertical
// gradient, a border ramp and a drop shadow, as 32-bit words.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/render/rgb.h"

// Everything that decides a shape's pixels; the key of the shape cache.
struct ShapeKey {
    int w = 0, h = 0;
    int radius = 0;
    int border_px = 0;
    int shadow_dy = 0;
    int shadow_blur = 0;
    double shadow_opacity = 0.0;  // already scaled by the caller's strength
    Rgb top, bottom, border;
    Rgb backdrop;  // only the opaque rendering uses it
};

bool operator==(const ShapeKey& a, const ShapeKey& b);

// Room for the shadow on each side of the shape.
int shape_margin(const ShapeKey& key);

// A<<24 | R<<16 | G<<8 | B words (non-premultiplied), (w + 2 margin) x (h + 2 margin); pixel
// (i, k) covers shape position (i - margin, k - margin). pixels holds the rows in order, but a
// row that crosses the opaque interior keeps only its words left and right of it: the
// interior's words are one per row, in interior_words. Read it with shape_pixel and
// shape_row_words (an image without an interior is plain row-major).
struct ShapeImage {
    ShapeKey key;
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> interior_words;  // rows opaque_y0 .. opaque_y1 - 1
    int width = 0;
    int height = 0;
    int margin = 0;
    // A rectangle of pixels [opaque_x0, opaque_x1) x [opaque_y0, opaque_y1) that are all
    // opaque, each of its rows in one colour: the box's interior. Empty where there is none.
    int opaque_x0 = 0, opaque_y0 = 0, opaque_x1 = 0, opaque_y1 = 0;
    // The smallest rectangle [visible_x0, visible_x1) x [visible_y0, visible_y1) outside which
    // every word has alpha 0, as render_shape_argb works it out (empty when all of them have).
    int visible_x0 = 0, visible_y0 = 0, visible_x1 = 0, visible_y1 = 0;
};

// Whether row k crosses the interior (and so is stored without it).
bool crosses_interior(const ShapeImage& img, int k);

// The stored words of row k from column i on: as far as the interior when i lies left of it in
// a row that crosses it, else to the end of the row. i must not lie inside the interior.
const uint32_t* shape_row_words(const ShapeImage& img, int i, int k);

uint32_t shape_pixel(const ShapeImage& img, int i, int k);

// The same layout with the shape and its shadow composed onto key.backdrop (top byte 0).
struct OpaqueShape {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
};

ShapeImage render_shape_argb(const ShapeKey& key);
OpaqueShape render_shape_opaque(const ShapeKey& key);
