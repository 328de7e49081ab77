// References for the readers' end-to-end tests: a picture as a public tool decodes it (any
// command that writes a PBM, PGM or PPM image to its standard output: tifftopnm, macptopbm,
// ffmpeg), and the screen compared with it at a precision and a tolerance.
#pragma once

#include "gif_view_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace picture_reference {

using test_support::rgb_image;

// The image a shell command run in `folder` writes to its standard output, as RGB; an empty
// image when the command wrote none.
inline rgb_image pnm_output(const std::filesystem::path& folder, const std::string& command) {
    return test_support::netpbm_of("cd '" + folder.string() + "' && (" + command + ")");
}

// Pixels of the picture area (from the top-left of the screen) whose components differ from the
// reference by more than `tolerance` after both are cut to `bits` bits (6: the DAC's precision;
// 5: a 15-bit hi-colour mode).
inline size_t mismatches(const rgb_image& ref, const pc::vga::screen_image& s, int bits,
                         int tolerance = 0, std::string* first = nullptr) {
    size_t count = 0;
    int shift = 8 - bits;
    for (int y = 0; y < ref.height && y < int(s.height); ++y)
        for (int x = 0; x < ref.width && x < int(s.width); ++x) {
            const uint8_t* r = ref.pixel(x, y);
            uint32_t p = s.pixels[size_t(y) * s.width + x];
            uint8_t shown[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
            bool same = true;
            for (int c = 0; c < 3; ++c)
                same = same && std::abs((shown[c] >> shift) - (r[c] >> shift)) <= tolerance;
            if (same) continue;
            if (count++ == 0 && first) {
                char text[120];
                std::snprintf(text, sizeof text, "(%d, %d): shown %06X, reference %02X%02X%02X", x,
                              y, p, r[0], r[1], r[2]);
                *first = text;
            }
        }
    return count;
}

} // namespace picture_reference
