#include "host/screenshot.h"

#include "host/png_writer.h"
#include "platform/replace_file.h"

#include <png.h>

#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace host {

namespace {

// The screen as PNG rows: palette indexes when it shows at most 256 colours, else RGB.
struct png_picture {
    bool indexed = false;
    std::vector<png_color> palette;
    std::vector<png_byte> bytes; // one index or three bytes per pixel, row by row
};

// The palette of the image and each pixel's index in it; false when it has more than 256
// colours.  An open-addressing table of colours with the last colour kept aside, since screens
// hold long runs of one colour.
bool index_colours(const pc::vga::screen_image& image, png_picture& out) {
    constexpr size_t slots = 1024; // a power of two, well above 256
    constexpr uint32_t empty = 0xFFFFFFFF;
    std::array<uint32_t, slots> colour;
    std::array<uint8_t, slots> index{};
    colour.fill(empty);
    size_t count = size_t(image.width) * size_t(image.height);
    out.bytes.resize(count);
    uint32_t last = empty;
    uint8_t last_index = 0;
    for (size_t i = 0; i < count; ++i) {
        uint32_t c = image.pixels[i] & 0xFFFFFF;
        if (c != last) {
            size_t slot = (c * 2654435761u) >> 22; // the top 10 bits of the product
            while (colour[slot] != c && colour[slot] != empty)
                slot = (slot + 1) & (slots - 1);
            if (colour[slot] == empty) {
                if (out.palette.size() == 256) return false;
                colour[slot] = c;
                index[slot] = uint8_t(out.palette.size());
                out.palette.push_back({png_byte(c >> 16), png_byte(c >> 8), png_byte(c)});
            }
            last = c;
            last_index = index[slot];
        }
        out.bytes[i] = last_index;
    }
    out.indexed = true;
    return true;
}

png_picture prepare(const pc::vga::screen_image& image) {
    png_picture picture;
    if (index_colours(image, picture)) return picture;
    picture.palette.clear();
    picture.bytes.resize(size_t(image.width) * size_t(image.height) * 3);
    for (size_t i = 0; i < picture.bytes.size() / 3; ++i) {
        uint32_t p = image.pixels[i];
        picture.bytes[i * 3] = png_byte(p >> 16);
        picture.bytes[i * 3 + 1] = png_byte(p >> 8);
        picture.bytes[i * 3 + 2] = png_byte(p);
    }
    return picture;
}

// libpng reports its failures by longjmp; the rows are prepared before it can jump.
bool encode(std::vector<uint8_t>& out, const pc::vga::screen_image& image,
            const png_picture& picture, std::vector<png_bytep>& rows) {
    png_writer w;
    if (!w.create()) return false;
    if (setjmp(png_jmpbuf(w.png))) return false;
    w.write_to(out);
    png_set_compression_level(w.png, png_compression_level);
    // Palette rows compress well unfiltered; RGB rows gain most from the left neighbour.
    png_set_filter(w.png, PNG_FILTER_TYPE_BASE, picture.indexed ? PNG_FILTER_NONE : PNG_FILTER_SUB);
    png_set_IHDR(w.png, w.info, png_uint_32(image.width), png_uint_32(image.height), 8,
                 picture.indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (picture.indexed)
        png_set_PLTE(w.png, w.info, picture.palette.data(), int(picture.palette.size()));
    png_write_info(w.png, w.info);
    png_write_image(w.png, rows.data());
    png_write_end(w.png, nullptr);
    return true;
}

} // namespace

bool write_png(const std::string& path, const pc::vga::screen_image& image, std::string& error) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < size_t(image.width) * size_t(image.height)) {
        error = "the screen has no picture to write";
        return false;
    }
    png_picture picture = prepare(image);
    size_t row_bytes = size_t(image.width) * (picture.indexed ? 1 : 3);
    std::vector<png_bytep> rows(size_t(image.height));
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = picture.bytes.data() + y * row_bytes;

    // Through a temporary beside the file: an old file of that name stays until the new one
    // is whole.
    std::vector<uint8_t> bytes;
    if (!encode(bytes, image, picture, rows)) {
        error = "cannot write " + path + ": the PNG encoder failed";
        return false;
    }
    errno = 0;
    if (pc::replace_file(path, bytes)) return true;
    error = "cannot write " + path + ": " + std::strerror(errno ? errno : EIO);
    return false;
}

bool write_screenshot(const std::string& path, std::string& error) {
    return write_png(path, pc::vga::scan_out(), error);
}

} // namespace host
