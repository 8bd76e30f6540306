// Grabbing pixels of a window or of a pixmap the program painted, and saving them as a PNG.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

// How the pixels of a drawable are turned into colours: through the visual's red, green and
// blue masks for TrueColor, through the colour map for every other visual class.
struct PixelFormat {
    int visual_class = TrueColor;
    unsigned long red_mask = 0xff0000, green_mask = 0x00ff00, blue_mask = 0x0000ff;
    Colormap colormap = 0;
};

// The format of visual with colormap (the default visual and colour map when visual is null).
PixelFormat pixel_format_of(Display* display, const Visual* visual, Colormap colormap);

// Reads the width x height area at (0, 0) of the drawable as a ZPixmap image; null when the
// server refuses it. The one place the capture reads pixels.
XImage* read_drawable_pixels(Display* display, Drawable drawable, int width, int height);

// image (width x height) as 8-bit RGB, rows top to bottom. Colour-map visuals ask the server
// for the colours of the pixels that occur (XQueryColors).
void image_to_rgb(Display* display, XImage* image, int width, int height, const PixelFormat& format,
                  std::vector<unsigned char>& rgb);

// Grabs the width x height drawable in format, retrying while the grab is all black, and
// writes it to path with write_png_rgb. At most three grabs, each after a sync and 0.3 s of
// sleep. The caller holds XLockDisplay when other threads use the display. False with error
// set: "XGetImage failed", "screenshot is solid black after retries", or the writer's error.
bool capture_drawable_png(Display* display, Drawable drawable, int width, int height,
                          const PixelFormat& format, const std::string& path, std::string& error);

// capture_drawable_png of the window itself, at its current size when that can be read
// (else width and height), in the window's visual and colour map. What the server shows:
// parts covered by other windows or off the screen are not the window's own pixels, which
// is why the GUI captures a frame painted into a pixmap instead.
bool capture_window_png(Display* display, Window window, int width, int height,
                        const std::string& path, std::string& error);
