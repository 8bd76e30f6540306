// How a TrueColor visual packs red, green and blue into a pixel: 8-bit colours packed through
// its masks and pixels unpacked to 8 bits, for visuals other than the usual 0x00RRGGBB (such
// as 30-bit TrueColor with ten bits a channel).
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

// One channel's bits in a pixel.
struct ChannelMask {
    unsigned long mask = 0;
    int shift = 0;
    unsigned long max = 0;  // largest value of the channel's bits

    ChannelMask() = default;
    explicit ChannelMask(unsigned long mask);
    // The channel of pixel widened or narrowed to 8 bits, rounded; 0 without a mask.
    unsigned char unpack(unsigned long pixel) const;
    // An 8-bit value in the channel's bits, rounded.
    unsigned long pack(unsigned value) const;
};

struct PixelPacking {
    ChannelMask red, green, blue;
    bool rgb888 = false;  // pixels are 0x00RRGGBB words as they are

    uint32_t unpack(unsigned long pixel) const;  // to 0x00RRGGBB
    unsigned long pack(uint32_t rgb) const;      // from 0x00RRGGBB
};

// The packing of a TrueColor visual's masks.
PixelPacking packing_of(const Visual* visual);
