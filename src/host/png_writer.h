// What the host's PNG files share (screenshots, the converter's pictures): libpng's write
// structures, given back however the writing ends, and the compression they are written with.
#pragma once

#include <png.h>

#include <cstdint>
#include <vector>

namespace host {

// zlib's level 2 and one filter for every row: a PNG is written in a fraction of the time that
// level 6 with libpng's adaptive filter choice takes, for a file a little larger.
constexpr int png_compression_level = 2;

// The structures of one PNG file; the caller sets libpng's jump point (setjmp) once they are
// made, before any call that can fail.
struct png_writer {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Makes both structures: false when there is no memory for them.
    bool create() {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (png) info = png_create_info_struct(png);
        return info != nullptr;
    }
    // The file's bytes go to the end of `out`, to be written in one piece when they are whole.
    void write_to(std::vector<uint8_t>& out) { png_set_write_fn(png, &out, append, no_flush); }
    ~png_writer() { png_destroy_write_struct(&png, info ? &info : nullptr); }

  private:
    static void append(png_structp png, png_bytep data, png_size_t length) {
        auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
        out->insert(out->end(), data, data + length);
    }
    static void no_flush(png_structp) {}
};

} // namespace host
