/*
 * Gives render tests their expected values: a shape flattened to one word per pixel, and an
 * integer blend to compare drawn pixels with.
 */
#include "tests/render/raster_reference.h"

#include <cstddef>

uint32_t reference_over(uint32_t s, uint32_t bg) {
    const uint32_t a = s >> 24;
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const uint32_t sc = (s >> shift) & 255, bc = (bg >> shift) & 255;
        // Division truncates: 3 at alpha 128 over 0 gives 384 / 255 = 1. The weights sum to 255,
        // so no channel spills into the next.
        out |= ((sc * a + bc * (255 - a)) / 255) << shift;
    }
    return out;
}

std::vector<uint32_t> shape_words(const ShapeImage& img) {
    std::vector<uint32_t> words;
    words.reserve(static_cast<std::size_t>(img.width) * img.height);
    // Goes through shape_pixel because img.pixels leaves out the opaque interior.
    for (int k = 0; k < img.height; k++)
        for (int i = 0; i < img.width; i++) words.push_back(shape_pixel(img, i, k));
    return words;
}
