#include "host/screenshot.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace host {

namespace {

struct png_writer {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~png_writer() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// libpng reports its failures by longjmp; the rows are prepared before it can jump.
bool encode(std::FILE* file, const pc::vga::screen_image& image, std::vector<png_bytep>& rows) {
    png_writer w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!w.png) return false;
    w.info = png_create_info_struct(w.png);
    if (!w.info) return false;
    if (setjmp(png_jmpbuf(w.png))) return false;
    png_init_io(w.png, file);
    png_set_IHDR(w.png, w.info, png_uint_32(image.width), png_uint_32(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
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
    std::vector<png_byte> rgb(size_t(image.width) * size_t(image.height) * 3);
    for (size_t i = 0; i < rgb.size() / 3; ++i) {
        uint32_t p = image.pixels[i];
        rgb[i * 3] = png_byte(p >> 16);
        rgb[i * 3 + 1] = png_byte(p >> 8);
        rgb[i * 3 + 2] = png_byte(p);
    }
    std::vector<png_bytep> rows(size_t(image.height));
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = rgb.data() + y * size_t(image.width) * 3;

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    bool written = encode(file, image, rows);
    if (std::fclose(file) != 0) written = false;
    if (!written) {
        error = "cannot write " + path;
        std::remove(path.c_str());
    }
    return written;
}

bool write_screenshot(const std::string& path, std::string& error) {
    return write_png(path, pc::vga::scan_out(), error);
}

} // namespace host
