/*
 * Converts colours between 8-bit channels and a visual's own pixel layout, scaling each channel by
 * its mask's largest value unless the layout is already 0x00RRGGBB.
 */
#include "toolkit/render/pixel_packing.h"

ChannelMask::ChannelMask(unsigned long m) : mask(m) {
    // A zero mask has no set bit for the loop below to find; max stays 0, which unpack checks
    // before dividing.
    if (!mask) return;
    while (!((mask >> shift) & 1)) ++shift;
    max = mask >> shift;
}

unsigned char ChannelMask::unpack(unsigned long pixel) const {
    if (!max) return 0;
    // Mask 0xF800 has shift 11 and max 31, so a field of 16 unpacks to (4080 + 15) / 31 = 132, and
    // pack turns 132 back into 16.
    const unsigned long v = (pixel & mask) >> shift;
    return static_cast<unsigned char>((v * 255 + max / 2) / max);
}

unsigned long ChannelMask::pack(unsigned value) const {
    return ((value * max + 127) / 255) << shift & mask;
}

uint32_t PixelPacking::unpack(unsigned long pixel) const {
    if (rgb888) return static_cast<uint32_t>(pixel & 0xFFFFFF);
    return static_cast<uint32_t>(red.unpack(pixel)) << 16 |
           static_cast<uint32_t>(green.unpack(pixel)) << 8 | blue.unpack(pixel);
}

unsigned long PixelPacking::pack(uint32_t rgb) const {
    if (rgb888) return rgb & 0xFFFFFF;
    return red.pack(rgb >> 16 & 255) | green.pack(rgb >> 8 & 255) | blue.pack(rgb & 255);
}

PixelPacking packing_of(const Visual* visual) {
    PixelPacking packing;
    packing.red = ChannelMask(visual->red_mask);
    packing.green = ChannelMask(visual->green_mask);
    packing.blue = ChannelMask(visual->blue_mask);
    packing.rgb888 =
        visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
    return packing;
}
