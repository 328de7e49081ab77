// Pictures as the tests compare them: the one image record (red, green, blue bytes row by row,
// with a pixel's colour as 0xRRGGBB), the one reading of a Netpbm image into it and writing of a
// PPM file, and the decodes of the public tools that read picture files (ImageMagick, Netpbm,
// ffmpeg, Pillow).
#pragma once

#include "support/commands.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace test_support {

struct rgb_image {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels; // red, green, blue, row by row

    bool operator==(const rgb_image&) const = default;

    // The number of pixels the bytes hold.
    size_t count() const { return pixels.size() / 3; }
    // The red, green and blue bytes of a pixel.
    const uint8_t* pixel(int x, int y) const { return &pixels[index(x, y) * 3]; }
    // The colour of a pixel, and of the `i`th pixel in row order, as 0xRRGGBB.
    uint32_t at(int x, int y) const { return colour(index(x, y)); }
    uint32_t colour(size_t i) const {
        return uint32_t(pixels[i * 3]) << 16 | uint32_t(pixels[i * 3 + 1]) << 8 | pixels[i * 3 + 2];
    }
    // A pixel of colour 0xRRGGBB after the last one.
    void push(uint32_t c) {
        pixels.insert(pixels.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    }
    void set(int x, int y, uint32_t c) { put(index(x, y), c); }
    // Every pixel's colour replaced by `f` of it (0xRRGGBB both).
    template <typename F>
    void recolour(F f) {
        for (size_t i = 0; i < count(); ++i)
            put(i, f(colour(i)));
    }

  private:
    size_t index(int x, int y) const { return size_t(y) * size_t(width) + size_t(x); }
    void put(size_t i, uint32_t c) {
        pixels[i * 3] = uint8_t(c >> 16);
        pixels[i * 3 + 1] = uint8_t(c >> 8);
        pixels[i * 3 + 2] = uint8_t(c);
    }
};

// The top-left part of an image that a screen of width x height shows.
inline rgb_image top_left(const rgb_image& image, int width, int height) {
    rgb_image part{std::min(image.width, width), std::min(image.height, height), {}};
    for (int y = 0; y < part.height; ++y)
        part.pixels.insert(part.pixels.end(), image.pixel(0, y),
                           image.pixel(0, y) + part.width * 3);
    return part;
}

// The bits of a colour that a mode keeps: the DAC's 6 bits a component, or the 5 bits of the
// 15-bit hi-colour modes.
constexpr uint32_t dac_precision = 0xFCFCFC;
constexpr uint32_t hi15_precision = 0xF8F8F8;

// Pixels of the reference that the screenshot (from its top-left corner) shows in another
// colour at the mode's precision (the DAC's unless told); the first one in `first`.
inline size_t differences(const rgb_image& ref, const rgb_image& shot, std::string* first = nullptr,
                          uint32_t precision = dac_precision) {
    if (shot.width < ref.width || shot.height < ref.height) {
        if (first) *first = "the screen is smaller than the picture";
        return size_t(ref.width) * size_t(ref.height);
    }
    size_t count = 0;
    for (int y = 0; y < ref.height; ++y)
        for (int x = 0; x < ref.width; ++x) {
            uint32_t want = ref.at(x, y), got = shot.at(x, y);
            if ((want & precision) == (got & precision)) continue;
            if (count++ == 0 && first) {
                char text[100];
                std::snprintf(text, sizeof text, "(%d, %d): shown %06X, reference %06X", x, y, got,
                              want);
                *first = text;
            }
        }
    return count;
}

// A Netpbm image (PBM, PGM or PPM, plain or raw) as red, green, blue bytes, grey and bilevel
// pixels as three equal bytes, samples scaled to 255 (v * 255 / maxval); an empty image (width
// 0) when the text is not one image, whole and alone.
inline rgb_image from_pnm(const std::string& text) {
    size_t at = 0;
    auto skip_space = [&] {
        for (;;) {
            while (at < text.size() && std::isspace(uint8_t(text[at])))
                ++at;
            if (at < text.size() && text[at] == '#') {
                while (at < text.size() && text[at] != '\n')
                    ++at;
                continue;
            }
            return;
        }
    };
    bool short_text = false;
    auto number = [&] {
        skip_space();
        if (at >= text.size() || !std::isdigit(uint8_t(text[at]))) short_text = true;
        int v = 0;
        while (at < text.size() && std::isdigit(uint8_t(text[at])) && v < 1 << 24)
            v = v * 10 + (text[at++] - '0');
        return v;
    };
    if (text.size() < 2 || text[0] != 'P' || text[1] < '1' || text[1] > '6') return {};
    char kind = text[1];
    at = 2;
    int width = number(), height = number();
    int maxval = kind == '1' || kind == '4' ? 1 : number();
    if (short_text || width <= 0 || height <= 0 || maxval <= 0 || maxval > 255) return {};
    if (size_t(width) * size_t(height) > text.size() * 8) return {}; // more pixels than bits
    ++at; // the one white-space character before raw data
    uint8_t scaled[256];
    for (int v = 0; v < 256; ++v)
        scaled[v] = uint8_t(v * 255 / maxval);
    size_t count = size_t(width) * size_t(height);
    rgb_image p{width, height, std::vector<uint8_t>(count * 3)};
    uint8_t* out = p.pixels.data();
    if (kind >= '4') { // raw samples: rows of bytes, a PBM row of bits padded to a byte
        size_t row = kind == '4' ? (size_t(width) + 7) / 8 : size_t(width) * (kind == '6' ? 3 : 1);
        if (at > text.size() || text.size() - at != row * size_t(height)) return {};
        const auto* in = reinterpret_cast<const uint8_t*>(text.data() + at);
        if (kind == '6') {
            for (size_t i = 0; i < count * 3; ++i)
                out[i] = scaled[in[i]];
        } else if (kind == '5') {
            for (size_t i = 0; i < count; ++i)
                out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = scaled[in[i]];
        } else {
            for (size_t y = 0; y < size_t(height); ++y)
                for (size_t x = 0; x < size_t(width); ++x, out += 3)
                    out[0] = out[1] = out[2] = in[y * row + x / 8] >> (7 - x % 8) & 1 ? 0 : 255;
        }
        return p;
    }
    for (size_t i = 0; i < count && !short_text; ++i, out += 3) { // plain: numbers in text
        if (kind == '1') {
            skip_space();
            short_text = at >= text.size();
            out[0] = out[1] = out[2] = !short_text && text[at++] == '1' ? 0 : 255;
        } else if (kind == '2') {
            out[0] = out[1] = out[2] = scaled[std::min(number(), 255)];
        } else {
            for (int c = 0; c < 3; ++c)
                out[c] = scaled[std::min(number(), 255)];
        }
    }
    skip_space();
    if (short_text || at != text.size()) return {};
    return p;
}

// The image as a binary PPM file (what the Netpbm tools and ImageMagick read).
inline void write_ppm(const std::filesystem::path& path, const rgb_image& p) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << p.width << " " << p.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(p.pixels.data()), std::streamsize(p.pixels.size()));
}

// The Netpbm image a shell command writes to its standard output (its standard error dropped).
inline rgb_image pnm_of(const std::string& command) {
    return from_pnm(output_of("(" + command + ") 2>/dev/null"));
}

// The image of a command's Netpbm output of any kind or depth made 8-bit PPM by Netpbm itself
// (ppmtoppm, pamdepth 255): the decodes of Netpbm's converters (tifftopnm, macptopbm, ...).
inline rgb_image netpbm_of(const std::string& command) {
    return pnm_of("(" + command + ") 2>/dev/null | ppmtoppm 2>/dev/null | pamdepth 255");
}

// Any picture file as ImageMagick decodes it at 8 bits a component: `frame` "[0]" for the first
// image of a GIF, and `operations` applied before ("-flop", "-auto-orient", "-coalesce ...").
inline rgb_image decoded(const std::filesystem::path& path, const std::string& frame = "",
                         const std::string& operations = "") {
    return pnm_of("convert-im6.q16 " + quoted(path.string() + frame) + " " + operations +
                  " -depth 8 ppm:-");
}

// ffmpeg's decode of a picture file as RGB; empty unless ffmpeg gives one picture of the size
// ffprobe reads.
inline rgb_image ffmpeg_decoded(const std::filesystem::path& path) {
    rgb_image img;
    std::string q = quoted(path.string());
    std::string size = output_of(
        "ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0:s=x " +
        q);
    if (std::sscanf(size.c_str(), "%dx%d", &img.width, &img.height) != 2) return {};
    std::string raw =
        output_of("ffmpeg -v error -i " + q + " -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
    if (raw.size() != size_t(img.width) * size_t(img.height) * 3) return {};
    img.pixels.assign(raw.begin(), raw.end());
    return img;
}

// Pillow's decode of a picture file, converted to RGB.
inline rgb_image pillow_decoded(const std::filesystem::path& path) {
    return pnm_of("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                  "Image.open(sys.argv[1]).convert('RGB').save(sys.stdout.buffer, 'PPM')\" " +
                  quoted(path.string()));
}

} // namespace test_support
