#include "toolkit/render/blend.h"

#include <X11/Xutil.h>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

bool blends_in_place(const XImage* image) {
    return image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
}

void blend_over(const ShapeImage& shape, XImage* background, int src_x, int src_y, int cw, int ch,
                std::vector<uint32_t>& out) {
    // the usual layout of a 24-bit TrueColor server, read without a call per pixel
    const bool direct = blends_in_place(background);
    for (int j = 0; j < ch; j++) {
        const char* line = background->data + static_cast<size_t>(j) * background->bytes_per_line;
        uint32_t* dst = &out[static_cast<size_t>(j) * cw];
        for (int i = 0; i < cw; i++) {
            const uint32_t s = shape_pixel(shape, src_x + i, src_y + j);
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

void blend_through_masks(const ShapeImage& shape, XImage* background, int src_x, int src_y, int cw,
                         int ch, const PixelPacking& packing, std::vector<uint32_t>& out) {
    for (int j = 0; j < ch; j++) {
        uint32_t* dst = &out[static_cast<size_t>(j) * cw];
        for (int i = 0; i < cw; i++) {
            const uint32_t s = shape_pixel(shape, src_x + i, src_y + j);
            if (s >> 24 == 255) {
                dst[i] = static_cast<uint32_t>(packing.pack(s));
                continue;
            }
            const unsigned long bg = XGetPixel(background, i, j);
            dst[i] = static_cast<uint32_t>(
                s >> 24 == 0 ? bg : packing.pack(blend(s, packing.unpack(bg))));
        }
    }
}

// One pixel of a row blended in place.
static void blend_pixel_in_place(uint32_t s, char* at) {
    uint32_t out;
    if (s >> 24 == 255) {
        out = s & 0xFFFFFF;
    } else {
        std::memcpy(&out, at, 4);
        out = blend(s, out);
    }
    std::memcpy(at, &out, 4);
}

#if defined(__SSE2__)
// blend() of four words at once: per channel (s_c A + bg_c (255 - A)) / 255 in 16-bit lanes,
// the division done exactly as (x + 1 + (x >> 8)) >> 8, which equals x / 255 for every x up to
// 255 * 255; the top byte comes out 0.
static __m128i blend4(__m128i s, __m128i bg) {
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255), one = _mm_set1_epi16(1);
    const auto half = [&](__m128i sh, __m128i bh) {
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sh, _MM_SHUFFLE(3, 3, 3, 3)),
                                              _MM_SHUFFLE(3, 3, 3, 3));
        const __m128i x =
            _mm_add_epi16(_mm_mullo_epi16(sh, a), _mm_mullo_epi16(bh, _mm_sub_epi16(full, a)));
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
    };
    const __m128i lo = half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(bg, zero));
    const __m128i hi = half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(bg, zero));
    return _mm_and_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(0xFFFFFF));
}
#endif

// One row: src's words over line's, written back to line. Kept apart from the image's fields
// so that the stores, which may alias anything, do not make the loop reload them per pixel.
// Where the processor has SSE2 four words go at once: a group all opaque is a masked copy,
// one all transparent leaves the background as blending would (its top byte cleared), and
// any other is blended lane by lane.
static void blend_row_in_place(const uint32_t* src, char* line, int w) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i rgb = _mm_set1_epi32(0xFFFFFF);
    const __m128i ones = _mm_set1_epi32(-1), zero = _mm_setzero_si128();
    constexpr int alpha_bytes = 0x8888;  // the top byte of each of the four words
    for (; w - i >= 4; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        auto* at = reinterpret_cast<__m128i*>(line + 4 * static_cast<size_t>(i));
        if ((_mm_movemask_epi8(_mm_cmpeq_epi8(s, ones)) & alpha_bytes) == alpha_bytes)
            _mm_storeu_si128(at, _mm_and_si128(s, rgb));
        else if ((_mm_movemask_epi8(_mm_cmpeq_epi8(s, zero)) & alpha_bytes) == alpha_bytes)
            _mm_storeu_si128(at, _mm_and_si128(_mm_loadu_si128(at), rgb));
        else
            _mm_storeu_si128(at, blend4(s, _mm_loadu_si128(at)));
    }
#endif
    for (; i < w; i++) blend_pixel_in_place(src[i], line + 4 * static_cast<size_t>(i));
}

// n words of shape row k from column i over line: a row that crosses the interior is blended
// left and right of it, and the interior's opaque word is copied.
static void blend_span_in_place(const ShapeImage& shape, int i, int k, int n, char* line) {
    int to = i + n;
    if (crosses_interior(shape, k) && i < shape.opaque_x1 && to > shape.opaque_x0) {
        const int in_lo = i > shape.opaque_x0 ? i : shape.opaque_x0;
        const int in_hi = to < shape.opaque_x1 ? to : shape.opaque_x1;
        if (i < in_lo) blend_row_in_place(shape_row_words(shape, i, k), line, in_lo - i);
        const uint32_t word = shape.interior_words[static_cast<size_t>(k - shape.opaque_y0)];
        for (int c = in_lo; c < in_hi; c++) blend_pixel_in_place(word, line + 4 * (c - i));
        line += 4 * (in_hi - i);
        i = in_hi;
    }
    if (i < to) blend_row_in_place(shape_row_words(shape, i, k), line, to - i);
}

void blend_part_in_place(const ShapeImage& shape, XImage* image, int src_x, int src_y, int x, int y,
                         int w, int h) {
    const size_t stride = static_cast<size_t>(image->bytes_per_line);
    char* const data = image->data + 4 * static_cast<size_t>(x);
    for (int j = y; j < y + h; j++)
        blend_span_in_place(shape, src_x + x, src_y + j, w, data + static_cast<size_t>(j) * stride);
}

void blend_in_place(const ShapeImage& shape, XImage* image, int src_x, int src_y) {
    blend_part_in_place(shape, image, src_x, src_y, 0, 0, image->width, image->height);
}
