#include "toolkit/render/blend.h"

#include <X11/Xutil.h>

#include <cstring>

// s over an opaque background word, each channel (s_c A + bg_c (255 - A)) / 255.
static uint32_t blend(uint32_t s, uint32_t bg) {
    const uint32_t a = s >> 24;
    if (a == 0) return bg & 0xFFFFFF;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t sc = (s >> shift) & 255, bc = (bg >> shift) & 255;
        out |= ((sc * a + bc * (255 - a)) / 255) << shift;
    }
    return out;
}

void blend_over(const ShapeImage& shape, XImage* background, int src_x, int src_y, int cw, int ch,
                std::vector<uint32_t>& out) {
    // the usual layout of a 24-bit TrueColor server, read without a call per pixel
    const bool direct = background->bits_per_pixel == 32 && background->byte_order == LSBFirst;
    for (int j = 0; j < ch; j++) {
        const uint32_t* src = &shape.pixels[static_cast<size_t>(src_y + j) * shape.width + src_x];
        const char* line = background->data + static_cast<size_t>(j) * background->bytes_per_line;
        uint32_t* dst = &out[static_cast<size_t>(j) * cw];
        for (int i = 0; i < cw; i++) {
            const uint32_t s = src[i];
            // most of a shape is opaque and needs no background
            if (s >> 24 == 255) {
                dst[i] = s & 0xFFFFFF;
                continue;
            }
            uint32_t bg;
            if (direct) {
                std::memcpy(&bg, line + 4 * static_cast<size_t>(i), 4);
            } else {
                bg = static_cast<uint32_t>(XGetPixel(background, i, j));
            }
            dst[i] = blend(s, bg);
        }
    }
}

bool blends_in_place(const XImage* image) {
    return image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
}

void blend_in_place(const ShapeImage& shape, XImage* image, int src_x, int src_y) {
    for (int j = 0; j < image->height; j++) {
        const uint32_t* src = &shape.pixels[static_cast<size_t>(src_y + j) * shape.width + src_x];
        char* line = image->data + static_cast<size_t>(j) * image->bytes_per_line;
        for (int i = 0; i < image->width; i++) {
            const uint32_t s = src[i];
            uint32_t bg;
            if (s >> 24 == 255) {
                bg = s & 0xFFFFFF;
            } else {
                std::memcpy(&bg, line + 4 * static_cast<size_t>(i), 4);
                bg = blend(s, bg);
            }
            std::memcpy(line + 4 * static_cast<size_t>(i), &bg, 4);
        }
    }
}
