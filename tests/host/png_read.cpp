/*
 * Decodes a PNG with libpng's simplified API: begin reads the header, finish fills a byte buffer
 * in the format chosen between them, and each three bytes are packed into one pixel.
 */
#include "png_read.h"

#include <png.h>

#include <cstring>
#include <vector>

std::optional<pc::vga::screen_image> read_png(const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    // PNG_IMAGE_SIZE multiplies width, height and channels, so the format must already be set.
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    pc::vga::screen_image out;
    out.width = int(image.width);
    out.height = int(image.height);
    out.pixels.resize(size_t(out.width) * size_t(out.height));
    for (size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    return out;
}
