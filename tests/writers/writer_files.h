// Files written by the writers read back: the bytes of a file, and its pixels as an independent
// decoder (ImageMagick, Netpbm, ffmpeg) gives them, next to the pixels of the screen the file
// was written from.
#pragma once

#include "../viewing/zelk_runs.h"
#include "screen_fixture.h"
#include "support/decoded.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace writer_files {

namespace fs = std::filesystem;

using test_support::ffmpeg_decoded;
using test_support::rgb_image;

inline std::vector<uint8_t> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline uint32_t le16_at(const std::vector<uint8_t>& f, size_t at) {
    return f[at] | uint32_t(f[at + 1]) << 8;
}
inline uint32_t le32_at(const std::vector<uint8_t>& f, size_t at) {
    return le16_at(f, at) | le16_at(f, at + 2) << 16;
}

// ImageMagick's decode, turned as the file says it is stored (Targa files start at the bottom).
inline rgb_image imagemagick(const fs::path& file) {
    return test_support::decoded(file, "", "-auto-orient");
}

// A Netpbm converter's decode (bmptopnm, pcxtoppm, tifftopnm, tgatoppm).
inline rgb_image netpbm(const char* tool, const fs::path& file) {
    return test_support::netpbm_of(std::string(tool) + " " + test_support::quoted(file.string()));
}

// Every component shifted right by `bits`: the precision the comparison is made at.
inline rgb_image reduced(rgb_image r, int bits) {
    for (uint8_t& c : r.pixels)
        c = uint8_t(c >> bits);
    return r;
}

} // namespace writer_files
