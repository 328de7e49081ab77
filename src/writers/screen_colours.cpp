// The colours of the picture on the screen as the writers store them: 256 colours of 8-bit red,
// green and blue, and the 16 EGA palette register values, made from the colours when the
// palette is held in the DAC.

#include "writers/writers.h"

#include "display/display_state.h"
#include "display/palette.h"
#include "display/screen_palette.h"

#include <cstring>

namespace {

constexpr uint8_t ega_colour_count = 64;
constexpr uint8_t ega_level = 85; // each of the two bits of a component adds 85 or 170

// The component of an EGA colour (rgbRGB) whose two-thirds bit is at `high` and one-third bit
// three places above it.
int component(uint8_t value, int high) {
    return 2 * ega_level * (value >> high & 1) + ega_level * (value >> (high + 3) & 1);
}

} // namespace

void screen_colours(uint8_t* destination) {
    std::memcpy(destination, working_palette, palette_bytes);
    if (!display_state.dac && !display.active_8514) ega_rgb(destination); // EGA registers only
}

uint8_t nearest_ega(const uint8_t* colour) {
    uint8_t best = 0;
    int32_t best_distance = INT32_MAX;
    for (uint8_t v = 0; v < ega_colour_count; ++v) {
        int32_t distance = 0;
        for (int c = 0; c < 3; ++c) {
            int32_t d = int32_t(colour[c]) - component(v, 2 - c);
            distance += d * d;
        }
        if (distance < best_distance) {
            best_distance = distance;
            best = v;
        }
    }
    return best;
}

void ega_register_values(uint8_t* destination) {
    if (!display_state.dac) {
        std::memcpy(destination, ega_registers, 16);
        return;
    }
    for (int i = 0; i < 16; ++i)
        destination[i] = nearest_ega(working_palette + 3 * i);
}
