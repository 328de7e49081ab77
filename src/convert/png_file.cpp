#include "convert/png_file.h"

#include "host/png_writer.h"
#include "platform/replace_file.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace convert {

namespace {

using host::png_writer;

// The smallest PNG bit depth whose indexes reach `highest`.
int depth_for(unsigned highest) {
    for (int depth : {1, 2, 4})
        if (highest < (1u << depth)) return depth;
    return 8;
}

// Whether the first 2^depth palette entries are the grey ramp of that depth.
bool grey_ramp(const std::vector<uint8_t>& palette, int depth) {
    unsigned n = 1u << depth;
    for (unsigned i = 0; i < n; ++i) {
        auto grey = uint8_t(i * 255 / (n - 1));
        if (palette[i * 3] != grey || palette[i * 3 + 1] != grey || palette[i * 3 + 2] != grey)
            return false;
    }
    return true;
}

// One row of indexes packed at `depth` bits, the first pixel in the high bits.
void pack_row(const uint8_t* in, uint32_t width, int depth, uint8_t* out) {
    if (depth == 8) {
        std::memcpy(out, in, width);
        return;
    }
    int per_byte = 8 / depth;
    uint32_t bytes = (width + uint32_t(per_byte) - 1) / uint32_t(per_byte);
    std::memset(out, 0, bytes);
    for (uint32_t x = 0; x < width; ++x)
        out[x / per_byte] |= uint8_t(in[x] << (8 - depth * (int(x % per_byte) + 1)));
}

// How the picture is stored: bit depth, grey or palette, the palette's entries.
struct png_layout {
    int depth = 8;
    bool grey = false;
    std::vector<png_color> colours;
};

png_layout layout_of(const own_picture& p) {
    png_layout l;
    if (p.rgb) return l;
    unsigned highest = p.pixels.empty() ? 0 : *std::max_element(p.pixels.begin(), p.pixels.end());
    l.depth = depth_for(std::max<unsigned>(highest, p.colours - 1u));
    l.grey = grey_ramp(p.palette, l.depth);
    if (!l.grey)
        for (unsigned i = 0; i < (1u << l.depth); ++i)
            l.colours.push_back({p.palette[i * 3], p.palette[i * 3 + 1], p.palette[i * 3 + 2]});
    return l;
}

// libpng reports its failures by longjmp: everything it needs is made before it can jump.
bool encode(const own_picture& p, const png_layout& l, std::vector<uint8_t>& row,
            std::vector<uint8_t>& out) {
    png_writer w;
    if (!w.create()) return false;
    if (setjmp(png_jmpbuf(w.png))) return false;
    w.write_to(out);
    png_set_compression_level(w.png, host::png_compression_level);
    png_set_filter(w.png, PNG_FILTER_TYPE_BASE, p.rgb ? PNG_FILTER_SUB : PNG_FILTER_NONE);
    int type = p.rgb ? PNG_COLOR_TYPE_RGB : l.grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE;
    png_set_IHDR(w.png, w.info, p.width, p.height, l.depth, type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!l.colours.empty()) png_set_PLTE(w.png, w.info, l.colours.data(), int(l.colours.size()));
    png_write_info(w.png, w.info);
    size_t stride = size_t(p.width) * (p.rgb ? 3 : 1);
    for (uint32_t y = 0; y < p.height; ++y) {
        const uint8_t* in = p.pixels.data() + y * stride;
        if (p.rgb) {
            png_write_row(w.png, const_cast<png_bytep>(in));
            continue;
        }
        pack_row(in, p.width, l.depth, row.data());
        png_write_row(w.png, row.data());
    }
    png_write_end(w.png, nullptr);
    return true;
}

} // namespace

std::vector<uint8_t> png_bytes(const own_picture& picture) {
    std::vector<uint8_t> out;
    out.reserve(picture.pixels.size() / 2 + 1024);
    std::vector<uint8_t> row(picture.width);
    if (!encode(picture, layout_of(picture), row, out)) out.clear();
    return out;
}

// Until the project's one routine for replacing a user's file is in: the same rule, written
// once here.
bool write_whole_file(const std::string& path, const std::vector<uint8_t>& bytes,
                      std::string& error) {
    errno = 0;
    if (pc::replace_file(path, bytes)) return true;
    error = "cannot write " + path + ": " + std::strerror(errno ? errno : EIO);
    return false;
}

} // namespace convert
