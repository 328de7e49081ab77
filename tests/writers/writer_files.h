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

using test_support::rgb;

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

// A binary PPM (P6, maximum 255) as Netpbm writes it.
inline rgb from_ppm(const std::string& ppm) {
    rgb r;
    int max = 0, used = 0;
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &r.width, &r.height, &max, &used) != 3 ||
        max != 255)
        return {};
    r.bytes = ppm.substr(size_t(used) + 1);
    if (r.bytes.size() != size_t(r.width) * size_t(r.height) * 3) return {};
    return r;
}

// ImageMagick's decode, turned as the file says it is stored (Targa files start at the bottom).
inline rgb imagemagick(const fs::path& file) {
    return from_ppm(zelk_runs::output_of("convert-im6.q16 '" + file.string() +
                                         "' -auto-orient -depth 8 ppm:- 2>/dev/null"));
}

// A Netpbm converter's decode (bmptopnm, pcxtoppm, tifftopnm, tgatoppm).
inline rgb netpbm(const char* tool, const fs::path& file) {
    return from_ppm(
        zelk_runs::output_of(std::string(tool) + " '" + file.string() +
                             "' 2>/dev/null | ppmtoppm 2>/dev/null | pamdepth 255 2>/dev/null"));
}

inline rgb ffmpeg(const fs::path& file) {
    std::string size = zelk_runs::output_of(
        "ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 '" +
        file.string() + "'");
    rgb r;
    if (std::sscanf(size.c_str(), "%d,%d", &r.width, &r.height) != 2) return {};
    r.bytes = zelk_runs::output_of("ffmpeg -v error -i '" + file.string() +
                                   "' -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
    return r;
}

// Every component shifted right by `bits`: the precision the comparison is made at.
inline rgb reduced(rgb r, int bits) {
    for (char& c : r.bytes)
        c = char(uint8_t(c) >> bits);
    return r;
}

} // namespace writer_files
