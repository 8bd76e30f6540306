// The soft-shape rasteriser as a plain per-pixel loop: every pixel computed the long way, for
// checking the rasteriser's shortcuts against.
#include "tests/render/raster_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "toolkit/render/rounded_style.h"

namespace {

// Renders a soft shape, and blends a word over a background, with one direct calculation per
// pixel, as the expected result for the real rasteriser. Raster works out the margin, the image
// size and one gradient colour per row up front. reference_shape_argb then visits each pixel,
// settles the opaque interior at once, and elsewhere combines shadow, coverage and border colour
// into a non-premultiplied ARGB word. Image coordinates include the margin, while the Raster
// methods take coordinates relative to the shape's top left corner.
uint32_t rgb_word(const Rgb& c) {
    return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 |
           static_cast<uint32_t>(c.b);
}

uint32_t channel(double v) { return static_cast<uint32_t>(round_half_away(v)); }

// Signed distance to a rounded box, from the offsets beyond its straight part.
double box_distance(double px, double py, double radius) {
    // Outside the straight part the first term measures to the corner's centre: offsets 3 and 4
    // with radius 5 give 5 - 5 = 0, on the edge. With both offsets negative that term is 0 and the
    // larger offset gives the depth inside.
    const double ox = std::max(px, 0.0), oy = std::max(py, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(px, py), 0.0) - radius;
}

// What both renderings share: the size, the gradient and the per-pixel terms.
struct Raster {
    // Held by reference, so the key must outlive the Raster.
    const ShapeKey& key;
    // Must stay declared before width and height: members are initialised in declaration order and
    // both sizes use margin.
    int margin;
    int width, height;
    std::vector<Rgb> rows;  // gradient colour of each image row

    explicit Raster(const ShapeKey& k)
        : key(k), margin(shape_margin(k)), width(k.w + 2 * margin), height(k.h + 2 * margin) {
        rows.resize(static_cast<size_t>(height));
        for (int k_row = 0; k_row < height; k_row++) {
            double t = 0.0;
            // Margin rows clamp to the end colours. A height below 2 keeps t at 0, which avoids
            // dividing by zero.
            if (key.h >= 2) t = std::clamp((k_row - margin) / double(key.h - 1), 0.0, 1.0);
            auto mix = [t](int a, int b) { return round_half_away(a + (b - a) * t); };
            rows[k_row] = Rgb{mix(key.top.r, key.bottom.r), mix(key.top.g, key.bottom.g),
                              mix(key.top.b, key.bottom.b)};
        }
    }

    // Full coverage and no border: no distance needed.
    bool interior(int x, int y) const {
        // With w = 100, h = 40, radius 8 and border 1 this accepts x from 9 to 90 and y from 2 to
        // 37. The tests of b against x matter when the border is wider than the radius.
        const int r = key.radius, b = key.border_px;
        return r < x && x < key.w - r - 1 && b < y && y < key.h - b - 1 && b < x &&
               x < key.w - b - 1;
    }

    // Shadow alpha, coverage and distance of one pixel outside the interior.
    void terms(int x, int y, double& a_sh, double& cov, double& d) const {
        const double hw = key.w / 2.0, hh = key.h / 2.0, r = key.radius;
        // Measured from the pixel's centre. For w = 100 and radius 8, x = 0 gives 49.5 - 42 = 7.5;
        // at mid height d is then -0.5 and coverage 1, while x = -1 gives d = 0.5 and coverage 0.
        const double px = std::fabs(x + 0.5 - hw) - (hw - r);
        const double py = std::fabs(y + 0.5 - hh) - (hh - r);
        a_sh = 0.0;
        if (key.shadow_opacity > 0) {
            const double qs = std::fabs(y - key.shadow_dy + 0.5 - hh) - (hh - r);
            const double blur = key.shadow_blur > 0 ? key.shadow_blur : 1;
            // u is 0.5 on the shadow's edge and reaches 0 half a blur outside it. For h = 40,
            // radius 8, dy 6 and blur 16, row 49 at mid width lies 3.5 outside: u = 0.281, s =
            // 0.193, and opacity 0.225 gives alpha 11 of 255.
            const double u = 0.5 - box_distance(px, qs, r) / blur;
            const double s = u >= 1 ? 1.0 : (u > 0 ? u * u * (3 - 2 * u) : 0.0);
            a_sh = key.shadow_opacity * s;
        }
        d = box_distance(px, py, r);
        // Not clamped below, so it goes negative outside the box; the caller tests for that.
        cov = std::min(0.5 - d, 1.0);
    }

    // The row colour pulled toward the border colour over the last border_px pixels.
    Rgb with_border(const Rgb& c, double d) const {
        const int b = key.border_px;
        if (b <= 0 || d <= -b) return c;
        // At d = -0.5 with a border of 1 the weight is 0.5, so 149 moves toward 10 as far as 79.5,
        // rounded to 80.
        const double wb = std::clamp((d + b) / b, 0.0, 1.0);
        auto mix = [wb](int a, int e) { return round_half_away(a + (e - a) * wb); };
        return Rgb{mix(c.r, key.border.r), mix(c.g, key.border.g), mix(c.b, key.border.b)};
    }
};

}  // namespace

ShapeImage reference_shape_argb(const ShapeKey& key) {
    const Raster ras(key);
    ShapeImage img;
    img.key = key;
    img.margin = ras.margin;
    img.width = ras.width;
    img.height = ras.height;
    // Starts fully transparent, which is what pixels without coverage or shadow keep. The interior
    // is stored too, so the tests can index this vector directly.
    img.pixels.assign(static_cast<size_t>(ras.width) * ras.height, 0u);
    for (int k = 0; k < ras.height; k++) {
        uint32_t* row = &img.pixels[static_cast<size_t>(k) * ras.width];
        const int y = k - ras.margin;
        const Rgb& rc = ras.rows[k];
        for (int i = 0; i < ras.width; i++) {
            const int x = i - ras.margin;
            if (ras.interior(x, y)) {
                row[i] = 0xFF000000u | rgb_word(rc);
                continue;
            }
            double a_sh, cov, d;
            ras.terms(x, y, a_sh, cov, d);
            if (cov <= 0) {
                if (a_sh > 0) row[i] = channel(255 * a_sh) << 24;
                continue;
            }
            // The shape laid over a black shadow. Coverage is above 0 here, so a is too and the
            // division below is defined.
            const double a = a_sh * (1 - cov) + cov;
            const Rgb c = ras.with_border(rc, d);
            // Black adds no colour, so the channels shrink by the shape's share of the alpha:
            // coverage 0.5 over shadow 0.2 gives a = 0.6 and f = 0.833, turning 120 into 100.
            const double f = cov / a;
            row[i] = channel(255 * a) << 24 | channel(c.r * f) << 16 | channel(c.g * f) << 8 |
                     channel(c.b * f);
        }
    }
    return img;
}

uint32_t reference_over(uint32_t s, uint32_t bg) {
    const uint32_t a = s >> 24;
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const uint32_t sc = (s >> shift) & 255, bc = (bg >> shift) & 255;
        // The division truncates, so a blend has to round down as well to match: black at alpha 11
        // over 23 gives 5612 / 255 = 22.
        out |= ((sc * a + bc * (255 - a)) / 255) << shift;
    }
    return out;
}

// Goes through shape_pixel because a rasterised image leaves its interior out of pixels, so that
// vector cannot be copied as it stands.
std::vector<uint32_t> shape_words(const ShapeImage& img) {
    std::vector<uint32_t> words;
    words.reserve(static_cast<size_t>(img.width) * img.height);
    for (int k = 0; k < img.height; k++)
        for (int i = 0; i < img.width; i++) words.push_back(shape_pixel(img, i, k));
    return words;
}
