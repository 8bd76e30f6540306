// The picture the sampler driver paints: eight vertical bands of known colours across the
// window, so a screenshot can be checked pixel by pixel.
#pragma once

const unsigned long band_colours[8] = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff,
                                       0x123456, 0xfedcba, 0x010203, 0x808080};

inline unsigned long band_colour_at(int x, int window_width) {
    return band_colours[x * 8 / window_width];
}
