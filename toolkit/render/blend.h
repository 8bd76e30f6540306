// A soft shape's words over the background read back from the drawable.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

#include "toolkit/render/pixel_packing.h"
#include "toolkit/render/raster.h"

// out (cw x ch, 0x00RRGGBB) = shape pixels from column src_x, row src_y on, alpha-blended over
// background pixel (i, j). The background is read in place when it has 32 bits per pixel in
// LSBFirst order, through XGetPixel otherwise; its pixels are taken as 0x00RRGGBB.
void blend_over(const ShapeImage& shape, XImage* background, int src_x, int src_y, int cw, int ch,
                std::vector<uint32_t>& out);

// blend_over for a visual whose pixels are not 0x00RRGGBB (packing.rgb888 false): background
// pixels are unpacked through the masks, the results packed back, so out holds the visual's
// own pixels. A background pixel under a transparent word is kept exactly as it was.
void blend_through_masks(const ShapeImage& shape, XImage* background, int src_x, int src_y, int cw,
                         int ch, const PixelPacking& packing, std::vector<uint32_t>& out);

// Whether blend_in_place takes image: 32 bits per pixel in LSBFirst order.
bool blends_in_place(const XImage* image);

// The same result written over image itself (which blends_in_place takes), cw x ch being the
// image's size: each pixel becomes the shape's word over it, with the top byte 0.
void blend_in_place(const ShapeImage& shape, XImage* image, int src_x, int src_y);

// The same over the w x h part of image at (x, y) only, image pixel (x + i, y + j) taking
// shape pixel (src_x + x + i, src_y + y + j); the rest of image is left as it is.
void blend_part_in_place(const ShapeImage& shape, XImage* image, int src_x, int src_y, int x, int y,
                         int w, int h);
