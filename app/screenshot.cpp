#include "app/screenshot.h"

#include "app/png_writer.h"

#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

// Pixels are split as 0xRRGGBB, the layout of the usual 24-bit TrueColor visual.
static bool grab_rgb(Display* display, Window window, int width, int height,
                     std::vector<unsigned char>& rgb) {
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return false;
    rgb.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
    unsigned char* out = rgb.data();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned long pixel = XGetPixel(image, x, y);
            *out++ = static_cast<unsigned char>((pixel >> 16) & 0xff);
            *out++ = static_cast<unsigned char>((pixel >> 8) & 0xff);
            *out++ = static_cast<unsigned char>(pixel & 0xff);
        }
    }
    XDestroyImage(image);
    return true;
}

bool capture_window_png(Display* display, Window window, int width, int height,
                        const std::string& path, std::string& error) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes)) {
        width = attributes.width;
        height = attributes.height;
    }
    std::vector<unsigned char> rgb;
    // A window that has not been drawn yet grabs as black: give it up to two more chances.
    for (int retries = 0;; ++retries) {
        XSync(display, False);
        usleep(300000);
        if (!grab_rgb(display, window, width, height, rgb)) {
            error = "XGetImage failed";
            return false;
        }
        bool black =
            std::all_of(rgb.begin(), rgb.end(), [](unsigned char byte) { return byte == 0; });
        if (!black) return write_png_rgb(path, width, height, rgb, error);
        if (retries >= 2) break;
    }
    error = "screenshot is solid black after retries";
    return false;
}
