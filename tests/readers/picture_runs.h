// The built viewer run headless on picture files that a test builds byte by byte from a format's
// field tables (formats no public tool writes): the bytes of little- and big-endian fields, the
// reference picture the file encodes (0xRRGGBB per pixel), the comparison of a screenshot's
// picture area with it at the DAC's 6-bit precision, and the decodes of the tools that read such
// files (ImageMagick, ffmpeg), which must agree with the reference too.
#pragma once

#include "viewing/zelk_runs.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace picture_runs {

namespace fs = std::filesystem;
using bytes = std::vector<uint8_t>;
using test_support::rgb_image;

inline void put16le(bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void put16be(bytes& b, uint32_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
inline void put32le(bytes& b, uint32_t v) {
    put16le(b, v);
    put16le(b, v >> 16);
}
inline void append(bytes& b, const bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
}

inline uint32_t rgb(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// The picture of one-byte pixels with their colours from a palette of 8-bit red, green, blue.
inline rgb_image indexed(int width, int height, const bytes& pixels, const bytes& palette) {
    rgb_image img{width, height, {}};
    for (uint8_t p : pixels)
        img.push(rgb(palette[3 * p], palette[3 * p + 1], palette[3 * p + 2]));
    return img;
}

// Palette bytes of 0-63 widened to 8 bits as the readers of 6-bit palettes widen them.
inline bytes times4(bytes c) {
    for (uint8_t& v : c)
        v = uint8_t(v * 4);
    return c;
}

// The colours of EGA palette register values: each of red, green, blue 170 for its bit of two
// thirds (bits 2, 1, 0) and 85 for its bit of one third (bits 5, 4, 3).
inline bytes ega_colours(const bytes& registers) {
    bytes c;
    for (uint8_t v : registers)
        for (int s : {2, 1, 0})
            c.push_back(uint8_t(170 * (v >> s & 1) + 85 * (v >> (s + 3) & 1)));
    return c;
}

using test_support::dac_precision;
using test_support::differences;
using test_support::hi15_precision;

// The pixels of an image that differ from the reference exactly (a tool's decode).
inline size_t exact_differences(const rgb_image& ref, const rgb_image& decoded) {
    if (decoded.width != ref.width || decoded.height != ref.height)
        return size_t(ref.width) * size_t(ref.height);
    size_t count = 0;
    for (size_t i = 0; i < ref.count(); ++i)
        count += ref.colour(i) != decoded.colour(i);
    return count;
}

class PictureRuns : public zelk_runs::ZelkRuns {
  protected:
    void write(const std::string& name, const bytes& data) {
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    }

    // `zelk --headless --screenshot S.PNG /X0 /Y0 /Z [switches] name`: the screenshot, empty
    // when the run did not end with status 0.
    rgb_image view(const std::string& name, const std::vector<std::string>& switches = {},
                   const std::vector<std::string>& host = {}) {
        std::vector<std::string> args = host;
        args.insert(args.end(), {"--screenshot", "S.PNG", "/X0", "/Y0", "/Z"});
        args.insert(args.end(), switches.begin(), switches.end());
        args.push_back(name);
        fs::remove(folder / "S.PNG");
        if (run(args) != 0) return {};
        return shot("S.PNG");
    }

    // A run that fails: its status and what the terminal shows.
    struct failure {
        int status;
        std::string out;
    };
    failure failing(const std::string& name, const std::vector<std::string>& switches = {}) {
        std::vector<std::string> args = switches;
        args.push_back(name);
        std::string out;
        int status = run(args, &out);
        return {status, out};
    }

    rgb_image imagemagick(const std::string& name) {
        return test_support::decoded(folder / name, "[0]");
    }
    rgb_image ffmpeg(const std::string& name) {
        return test_support::ffmpeg_decoded(folder / name);
    }
};

} // namespace picture_runs
