#include "toolkit/render/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "toolkit/render/rounded_style.h"

bool crosses_interior(const ShapeImage& img, int k) {
    return img.opaque_x1 > img.opaque_x0 && k >= img.opaque_y0 && k < img.opaque_y1;
}

namespace {

// Where row k begins in pixels.
size_t row_offset(const ShapeImage& img, int k) {
    const size_t full = static_cast<size_t>(img.width);
    if (img.opaque_x1 <= img.opaque_x0 || k <= img.opaque_y0) return static_cast<size_t>(k) * full;
    const size_t sides = full - static_cast<size_t>(img.opaque_x1 - img.opaque_x0);
    const size_t above = static_cast<size_t>(img.opaque_y0) * full;
    if (k <= img.opaque_y1) return above + static_cast<size_t>(k - img.opaque_y0) * sides;
    return above + static_cast<size_t>(img.opaque_y1 - img.opaque_y0) * sides +
           static_cast<size_t>(k - img.opaque_y1) * full;
}

}  // namespace

const uint32_t* shape_row_words(const ShapeImage& img, int i, int k) {
    const uint32_t* row = img.pixels.data() + row_offset(img, k);
    if (!crosses_interior(img, k) || i < img.opaque_x0) return row + i;
    return row + img.opaque_x0 + (i - img.opaque_x1);
}

uint32_t shape_pixel(const ShapeImage& img, int i, int k) {
    if (crosses_interior(img, k) && i >= img.opaque_x0 && i < img.opaque_x1)
        return img.interior_words[static_cast<size_t>(k - img.opaque_y0)];
    return *shape_row_words(img, i, k);
}

bool operator==(const ShapeKey& a, const ShapeKey& b) {
    return a.w == b.w && a.h == b.h && a.radius == b.radius && a.border_px == b.border_px &&
           a.shadow_dy == b.shadow_dy && a.shadow_blur == b.shadow_blur &&
           a.shadow_opacity == b.shadow_opacity && a.top == b.top && a.bottom == b.bottom &&
           a.border == b.border && a.backdrop == b.backdrop;
}

int shape_margin(const ShapeKey& key) {
    return key.shadow_opacity > 0 ? std::abs(key.shadow_dy) + key.shadow_blur + 2 : 2;
}

namespace {

uint32_t rgb_word(const Rgb& c) {
    return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 |
           static_cast<uint32_t>(c.b);
}

uint32_t channel(double v) { return static_cast<uint32_t>(round_half_away(v)); }

// n copies of word from p: the long runs of a row (its interior, the flat top and bottom, the
// transparent rows), four words to a store where the target has SSE2.
void fill_words(uint32_t* p, size_t n, uint32_t word) {
#ifdef __SSE2__
    const __m128i four = _mm_set1_epi32(static_cast<int>(word));
    for (; n >= 4; n -= 4, p += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p), four);
#endif
    std::fill(p, p + n, word);
}

// Signed distance to a rounded box, from the offsets beyond its straight part.
inline double box_distance(double px, double py, double radius) {
    const double ox = std::max(px, 0.0), oy = std::max(py, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(px, py), 0.0) - radius;
}

// What both renderings share: the size, the gradient and the per-pixel terms.
struct Raster {
    const ShapeKey& key;
    int margin;
    int width, height;
    std::vector<Rgb> rows;  // gradient colour of each image row

    explicit Raster(const ShapeKey& k)
        : key(k), margin(shape_margin(k)), width(k.w + 2 * margin), height(k.h + 2 * margin) {
        rows.resize(static_cast<size_t>(height));
        for (int k_row = 0; k_row < height; k_row++) {
            double t = 0.0;
            if (key.h >= 2) t = std::clamp((k_row - margin) / double(key.h - 1), 0.0, 1.0);
            auto mix = [t](int a, int b) { return round_half_away(a + (b - a) * t); };
            rows[k_row] = Rgb{mix(key.top.r, key.bottom.r), mix(key.top.g, key.bottom.g),
                              mix(key.top.b, key.bottom.b)};
        }
    }

    // Full coverage and no border: no distance needed.
    bool interior(int x, int y) const {
        const int r = key.radius, b = key.border_px;
        return r < x && x < key.w - r - 1 && b < y && y < key.h - b - 1 && b < x &&
               x < key.w - b - 1;
    }

    // Shadow alpha, coverage and distance of one pixel outside the interior.
    void terms(int x, int y, double& a_sh, double& cov, double& d) const {
        const double hw = key.w / 2.0, hh = key.h / 2.0, r = key.radius;
        const double px = std::fabs(x + 0.5 - hw) - (hw - r);
        const double py = std::fabs(y + 0.5 - hh) - (hh - r);
        a_sh = 0.0;
        if (key.shadow_opacity > 0) {
            const double qs = std::fabs(y - key.shadow_dy + 0.5 - hh) - (hh - r);
            const double blur = key.shadow_blur > 0 ? key.shadow_blur : 1;
            const double u = 0.5 - box_distance(px, qs, r) / blur;
            const double s = u >= 1 ? 1.0 : (u > 0 ? u * u * (3 - 2 * u) : 0.0);
            a_sh = key.shadow_opacity * s;
        }
        d = box_distance(px, py, r);
        cov = std::min(0.5 - d, 1.0);
    }

    // The row colour pulled toward the border colour over the last border_px pixels.
    Rgb with_border(const Rgb& c, double d) const {
        const int b = key.border_px;
        if (b <= 0 || d <= -b) return c;
        const double wb = std::clamp((d + b) / b, 0.0, 1.0);
        auto mix = [wb](int a, int e) { return round_half_away(a + (e - a) * wb); };
        return Rgb{mix(c.r, key.border.r), mix(c.g, key.border.g), mix(c.b, key.border.b)};
    }
};

}  // namespace

namespace {

// One pixel of the shape that is not interior, from its terms and its row's colour.
uint32_t argb_word(const Raster& ras, const Rgb& rc, double a_sh, double cov, double d) {
    if (cov <= 0) return a_sh > 0 ? channel(255 * a_sh) << 24 : 0u;
    const double a = a_sh * (1 - cov) + cov;
    const Rgb c = ras.with_border(rc, d);
    const double f = cov / a;
    return channel(255 * a) << 24 | channel(c.r * f) << 16 | channel(c.g * f) << 8 |
           channel(c.b * f);
}

// Widens img's visible bounds to the words of row k (its whole width in row, but for the
// interior, which is opaque) whose alpha is not 0.
void note_visible(ShapeImage& img, int k, const uint32_t* row) {
    const bool interior = crosses_interior(img, k);
    const int left_of = interior ? img.opaque_x0 : img.width;
    const int right_of = interior ? img.opaque_x1 : 0;
    int lo = 0, hi = img.width;
    while (lo < left_of && row[lo] >> 24 == 0) lo++;
    if (lo == img.width) return;  // the whole row is transparent
    while (hi > right_of && row[hi - 1] >> 24 == 0) hi--;
    img.visible_x0 = std::min(img.visible_x0, lo);
    img.visible_x1 = std::max(img.visible_x1, hi);
    img.visible_y0 = std::min(img.visible_y0, k);
    img.visible_y1 = k + 1;
}

}  // namespace

namespace {

// Terms of a column beyond the sides (px > 0), valid in every row with py, qs <= 0.
struct Column {
    bool cached = false;
    double a_sh = 0, cov = 0, d = 0;
};

// Columns [lo, hi) of a row; empty when hi <= lo.
struct Span {
    int lo = 0, hi = 0;
};

// What one row's words depend on besides the column.
struct RowTerms {
    int y;
    const Rgb& colour;
    double py, qs;
    bool level;            // level with the straight sides: their columns' terms are cached
    bool sides_as_before;  // and the scratch row still holds their words from the row above
};

// Works out the rows of one shape's ARGB image: what is known once for the shape, and the
// state carried from one row to the next.
struct ArgbRows {
    const Raster& ras;
    const ShapeImage& img;  // its interior is set before the first row
    double hw, hh, r;
    bool shadow;
    // beyond these offsets coverage and shadow are surely 0 (a pixel's slack on each)
    double box_reach, shadow_reach;
    std::vector<Column> side;
    int side_row = -1;  // a row level with the straight sides, -1 when there is none
    // the columns between the straight sides, [mid_lo, mid_hi): px <= 0
    int mid_lo = 0, mid_hi = 0;
    // The row colour of the last row level with the straight sides, while the scratch row
    // still holds its words: a gradient repeats each colour over many rows.
    bool after_level_row = false;
    Rgb level_colour;

    ArgbRows(const Raster& raster, const ShapeImage& image);
    double px_of(int x) const { return std::fabs(x + 0.5 - hw) - (hw - r); }
    double py_of(int y) const { return std::fabs(y + 0.5 - hh) - (hh - r); }
    double qs_of(int y) const { return std::fabs(y - ras.key.shadow_dy + 0.5 - hh) - (hh - r); }
    bool clear_of(double p, double q, double qs) const {
        return std::max(p, q) > box_reach && (!shadow || std::max(p, qs) > shadow_reach);
    }
    // Works out row k into row; false for a row known to be transparent throughout.
    bool paint(int k, uint32_t* row);

  private:
    void cache_side_columns();
    void find_middle_columns();
    // Above and below the straight sides, every column between them (px <= 0) is as far from
    // the box, and from its shadow, as the row is: one word for all of them. The run it
    // filled, or an empty one.
    Span fill_flat_run(const RowTerms& t, uint32_t* row) const;
    // The left half of the row but for the interior and the flat run.
    void paint_left_half(const RowTerms& t, Span in, Span flat, uint32_t* row) const;
};

ArgbRows::ArgbRows(const Raster& raster, const ShapeImage& image)
    : ras(raster),
      img(image),
      hw(raster.key.w / 2.0),
      hh(raster.key.h / 2.0),
      r(raster.key.radius),
      shadow(raster.key.shadow_opacity > 0) {
    const double blur = ras.key.shadow_blur > 0 ? ras.key.shadow_blur : 1;
    box_reach = r + 1.5;
    shadow_reach = r + 0.5 * blur + 1.0;
    cache_side_columns();
    find_middle_columns();
}

void ArgbRows::cache_side_columns() {
    side.resize(static_cast<size_t>(ras.width));
    for (int k = 0; k < ras.height && side_row < 0; k++) {
        const int y = k - ras.margin;
        if (py_of(y) <= 0 && (!shadow || qs_of(y) <= 0)) side_row = y;
    }
    if (side_row < 0) return;
    for (int i = 0; i < ras.width; i++) {
        const int x = i - ras.margin;
        if (px_of(x) <= 0) continue;
        Column& c = side[static_cast<size_t>(i)];
        c.cached = true;
        ras.terms(x, side_row, c.a_sh, c.cov, c.d);
    }
}

void ArgbRows::find_middle_columns() {
    while (mid_lo < ras.width && px_of(mid_lo - ras.margin) > 0) mid_lo++;
    mid_hi = mid_lo;
    while (mid_hi < ras.width && px_of(mid_hi - ras.margin) <= 0) mid_hi++;
}

Span ArgbRows::fill_flat_run(const RowTerms& t, uint32_t* row) const {
    if (mid_hi <= mid_lo || t.py <= 0 || (shadow && t.qs <= 0)) return Span{};
    double a_sh, cov, d;
    ras.terms(mid_lo - ras.margin, t.y, a_sh, cov, d);
    fill_words(row + mid_lo, static_cast<size_t>(mid_hi - mid_lo),
               argb_word(ras, t.colour, a_sh, cov, d));
    return Span{mid_lo, mid_hi};
}

void ArgbRows::paint_left_half(const RowTerms& t, Span in, Span flat, uint32_t* row) const {
    // Locals, which neither the stores into row nor the calls can change: the loop keeps
    // them in registers.
    const int half = (ras.width + 1) / 2, margin = ras.margin, y = t.y;
    const double py = t.py, qs = t.qs;
    const bool level = t.level, sides_as_before = t.sides_as_before;
    const Rgb& rc = t.colour;
    const Column* const columns = side.data();
    for (int i = 0; i < half; i++) {
        if (i == in.lo && in.hi > in.lo) {
            i = in.hi - 1;
            continue;
        }
        if (i >= flat.lo && i < flat.hi) {
            i = flat.hi - 1;
            continue;
        }
        const int x = i - margin;
        const Column& c = columns[i];
        if (level && c.cached) {
            if (!sides_as_before) row[i] = argb_word(ras, rc, c.a_sh, c.cov, c.d);
            continue;
        }
        if (clear_of(px_of(x), py, qs)) {
            row[i] = 0u;
            continue;
        }
        double a_sh, cov, d;
        ras.terms(x, y, a_sh, cov, d);
        row[i] = argb_word(ras, rc, a_sh, cov, d);
    }
}

bool ArgbRows::paint(int k, uint32_t* row) {
    const int y = k - ras.margin;
    const Rgb& rc = ras.rows[k];
    const double py = py_of(y), qs = qs_of(y);
    if (py > box_reach && (!shadow || qs > shadow_reach)) {  // all transparent
        fill_words(row, static_cast<size_t>(ras.width), 0u);
        after_level_row = false;
        return false;
    }
    const bool level = side_row >= 0 && py <= 0 && (!shadow || qs <= 0);
    const RowTerms t{y, rc, py, qs, level, level && after_level_row && rc == level_colour};
    after_level_row = level;
    level_colour = rc;
    // The interior of this row in image columns (empty off the middle rows) is not stored:
    // its row's word goes to interior_words.
    const Span in = crosses_interior(img, k) ? Span{img.opaque_x0, img.opaque_x1} : Span{};
    const Span flat = fill_flat_run(t, row);
    // Columns i and width - 1 - i lie as far from the box's vertical axis (px is the same,
    // exactly: the offsets are halves), so they get the same word: the left half is worked
    // out and the right half, beyond what the fills above set, copied from it.
    paint_left_half(t, in, flat, row);
    const int width = ras.width;
    int right_from = (width + 1) / 2;
    if (in.hi > in.lo) right_from = std::max(right_from, in.hi);
    if (flat.hi > flat.lo) right_from = std::max(right_from, flat.hi);
    for (int i = right_from; i < width; i++) row[i] = row[width - 1 - i];
    return true;
}

// The rows that have an interior, and its columns: the opaque rectangle of the image.
void set_interior(ShapeImage& img, const Raster& ras) {
    const ShapeKey& key = ras.key;
    const int side_px = std::max(key.radius, key.border_px);
    const int inner_lo = ras.margin + side_px + 1;
    const int inner_hi = std::max(inner_lo, ras.margin + key.w - side_px - 1);
    if (inner_hi <= inner_lo || key.h - 2 * key.border_px - 2 <= 0) return;
    img.opaque_x0 = inner_lo;
    img.opaque_x1 = inner_hi;
    img.opaque_y0 = ras.margin + key.border_px + 1;
    img.opaque_y1 = ras.margin + key.h - key.border_px - 1;
}

// Appends row k, worked out in row, to the image: a row across the interior without it.
void append_row(ShapeImage& img, int k, const std::vector<uint32_t>& row, const Rgb& colour) {
    if (!crosses_interior(img, k)) {
        img.pixels.insert(img.pixels.end(), row.begin(), row.end());
        return;
    }
    img.pixels.insert(img.pixels.end(), row.begin(), row.begin() + img.opaque_x0);
    img.pixels.insert(img.pixels.end(), row.begin() + img.opaque_x1, row.end());
    img.interior_words.push_back(0xFF000000u | rgb_word(colour));
}

}  // namespace

// Most of the image needs no distance at all: pixels far enough outside both the box and its
// shadow are transparent (a distance is never less than its larger offset), and in the rows
// level with the straight sides a pixel beyond them has the same terms in every row, so they
// are worked out once per column. The rest is computed pixel by pixel; every word comes out as
// the per-pixel formula gives it.
ShapeImage render_shape_argb(const ShapeKey& key) {
    const Raster ras(key);
    ShapeImage img;
    img.key = key;
    img.margin = ras.margin;
    img.width = ras.width;
    img.height = ras.height;
    set_interior(img, ras);
    img.pixels.reserve(row_offset(img, ras.height));
    img.interior_words.reserve(static_cast<size_t>(img.opaque_y1 - img.opaque_y0));

    // Each row is worked out in a scratch row that stays in the cache, every stored word of it
    // written, and then appended: the image's memory is written once, never cleared first.
    std::vector<uint32_t> scratch(static_cast<size_t>(ras.width));
    ArgbRows rows(ras, img);
    img.visible_x0 = ras.width;
    img.visible_y0 = ras.height;
    for (int k = 0; k < ras.height; k++) {
        if (rows.paint(k, scratch.data())) note_visible(img, k, scratch.data());
        append_row(img, k, scratch, ras.rows[k]);
    }
    if (img.visible_x1 <= img.visible_x0) img.visible_x0 = img.visible_y0 = 0;  // none at all
    return img;
}

OpaqueShape render_shape_opaque(const ShapeKey& key) {
    const Raster ras(key);
    OpaqueShape out;
    out.width = ras.width;
    out.height = ras.height;
    out.pixels.assign(static_cast<size_t>(ras.width) * ras.height, 0u);
    const Rgb& bd = key.backdrop;
    for (int k = 0; k < ras.height; k++) {
        uint32_t* row = &out.pixels[static_cast<size_t>(k) * ras.width];
        const int y = k - ras.margin;
        const Rgb& rc = ras.rows[k];
        for (int i = 0; i < ras.width; i++) {
            const int x = i - ras.margin;
            if (ras.interior(x, y)) {
                row[i] = rgb_word(rc);
                continue;
            }
            double a_sh, cov, d;
            ras.terms(x, y, a_sh, cov, d);
            // the shadow darkens the backdrop
            auto shade = [a_sh](int v) { return round_half_away(v - v * a_sh); };
            const Rgb b{shade(bd.r), shade(bd.g), shade(bd.b)};
            if (cov <= 0) {
                row[i] = rgb_word(b);
                continue;
            }
            const Rgb c = ras.with_border(rc, d);
            auto over = [cov](int bv, int cv) { return round_half_away(bv + (cv - bv) * cov); };
            row[i] = rgb_word(Rgb{over(b.r, c.r), over(b.g, c.g), over(b.b, c.b)});
        }
    }
    return out;
}
