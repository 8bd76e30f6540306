/*
 * Turns the pixels of an X drawable into 8-bit RGB and saves them as a PNG. A window capture first
 * settles size and pixel format, then joins the path a pixmap takes: sync, sleep, grab, convert,
 * test for black, write. The pixel format chosen at the start decides the conversion, by channel
 * masks alone or by asking the server for colours. Each grabbed image is destroyed before the next
 * try, while the RGB buffer is reused.
 */
#include "app/screenshot.h"

#include "app/png_writer.h"
#include "toolkit/render/pixel_packing.h"
#include "toolkit/render/shm_image.h"

#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <map>

PixelFormat pixel_format_of(Display* display, const Visual* visual, Colormap colormap) {
    const int screen = DefaultScreen(display);
    // Without a visual the colormap argument is dropped too, so masks and colour map come from the
    // same default pair.
    if (!visual) {
        visual = DefaultVisual(display, screen);
        colormap = DefaultColormap(display, screen);
    }
    PixelFormat format;
    format.visual_class = visual->c_class;
    format.red_mask = visual->red_mask;
    format.green_mask = visual->green_mask;
    format.blue_mask = visual->blue_mask;
    // A visual may arrive with colormap 0; the default map stands in, because XQueryColors needs a
    // real one.
    format.colormap = colormap ? colormap : DefaultColormap(display, screen);
    return format;
}

XImage* read_drawable_pixels(Display* display, Drawable drawable, int width, int height) {
    // Over a shared segment on a local server: the pixels do not go through the socket.
    if (XImage* shared = read_whole_shared(display, drawable, width, height)) return shared;
    // The rectangle must lie inside the drawable, or the server answers BadMatch. Whichever way
    // the image was read, the caller releases it with XDestroyImage.
    return XGetImage(display, drawable, 0, 0, static_cast<unsigned>(width),
                     static_cast<unsigned>(height), AllPlanes, ZPixmap);
}

namespace {

// Writes width * height * 3 bytes at out without a bounds check, so the caller sizes the buffer
// first.
void true_colour_to_rgb(XImage* image, int width, int height, const PixelFormat& format,
                        unsigned char* out) {
    const ChannelMask red(format.red_mask), green(format.green_mask), blue(format.blue_mask);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            *out++ = red.unpack(pixel);
            *out++ = green.unpack(pixel);
            *out++ = blue.unpack(pixel);
        }
    }
}

// Every distinct pixel is looked up once, in requests of at most 65536 colours.
void colour_map_to_rgb(Display* display, XImage* image, int width, int height,
                       const PixelFormat& format, unsigned char* out) {
    std::map<unsigned long, size_t> index;
    std::vector<XColor> colours;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // The size is taken before the push, so it is the position the new colour will get.
            // Pixels 7, 3, 7 give colours {7, 3} with 7 at 0 and 3 at 1; the second 7 is not
            // inserted.
            if (index.emplace(pixel, colours.size()).second) {
                XColor colour{};
                colour.pixel = pixel;
                colours.push_back(colour);
            }
        }
    }
    // 70000 distinct pixels go out as 65536 and then 4464.
    for (size_t start = 0; start < colours.size(); start += 65536) {
        const int count = static_cast<int>(std::min<size_t>(65536, colours.size() - start));
        // Fills in red, green and blue in place, so the positions held in index stay valid.
        XQueryColors(display, format.colormap, colours.data() + start, count);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // X colour channels have 16 bits; the high byte is kept, so 0x8000 becomes 128.
            const XColor& colour = colours[index[XGetPixel(image, x, y)]];
            *out++ = static_cast<unsigned char>(colour.red >> 8);
            *out++ = static_cast<unsigned char>(colour.green >> 8);
            *out++ = static_cast<unsigned char>(colour.blue >> 8);
        }
    }
}

}  // namespace

void image_to_rgb(Display* display, XImage* image, int width, int height, const PixelFormat& format,
                  std::vector<unsigned char>& rgb) {
    rgb.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
    if (format.visual_class == TrueColor)
        true_colour_to_rgb(image, width, height, format, rgb.data());
    else
        colour_map_to_rgb(display, image, width, height, format, rgb.data());
}

bool capture_drawable_png(Display* display, Drawable drawable, int width, int height,
                          const PixelFormat& format, const std::string& path, std::string& error) {
    std::vector<unsigned char> rgb;
    // A window that has not been drawn yet grabs as black: give it up to two more chances.
    for (int retries = 0;; ++retries) {
        XSync(display, False);
        usleep(300000);
        XImage* image = read_drawable_pixels(display, drawable, width, height);
        if (!image) {
            error = "XGetImage failed";
            return false;
        }
        image_to_rgb(display, image, width, height, format, rgb);
        XDestroyImage(image);
        // An image that really is all black cannot be told from an undrawn one, and fails too.
        bool black =
            std::all_of(rgb.begin(), rgb.end(), [](unsigned char byte) { return byte == 0; });
        if (!black) return write_png_rgb(path, width, height, rgb, error);
        if (retries >= 2) break;
    }
    error = "screenshot is solid black after retries";
    return false;
}

bool capture_window_png(Display* display, Window window, int width, int height,
                        const std::string& path, std::string& error) {
    XWindowAttributes attributes;
    PixelFormat format;
    if (XGetWindowAttributes(display, window, &attributes)) {
        width = attributes.width;
        height = attributes.height;
        format = pixel_format_of(display, attributes.visual, attributes.colormap);
    } else {
        format = pixel_format_of(display, nullptr, 0);
    }
    return capture_drawable_png(display, window, width, height, format, path, error);
}
