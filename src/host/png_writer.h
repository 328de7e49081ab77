// What the host's PNG files share (screenshots, the converter's pictures): libpng's write
// structures, given back however the writing ends, and the compression they are written with.
#pragma once

#include <png.h>

namespace host {

// zlib's level 2 and one filter for every row: a PNG is written in a fraction of the time that
// level 6 with libpng's adaptive filter choice takes, for a file a little larger.
constexpr int png_compression_level = 2;

struct png_writer {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~png_writer() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

} // namespace host
