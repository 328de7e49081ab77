// The EGA colour nearest to a colour of the DAC, as the PC Paint form stores the colours of a
// screen whose palette is in the DAC: each component goes to the nearest of the four EGA levels
// (0, 85, 170, 255), so the values on either side of a midpoint (42.5, 127.5, 212.5) part,
// where a rule that cuts the 0-255 range into four equal parts would keep them together.
#include "writers/writers.h"

#include <gtest/gtest.h>

namespace {

TEST(NearestEga, EachComponentTakesTheNearestEgaLevel) {
    struct colour_case {
        uint8_t rgb[3];
        uint8_t ega; // rgbRGB: bits 5, 4, 3 one third of red, green, blue; bits 2, 1, 0 two thirds
    };
    const colour_case cases[] = {
        {{42, 42, 42}, 0x00},    {{43, 43, 43}, 0x38},   {{60, 0, 0}, 0x20},
        {{0, 60, 0}, 0x10},      {{0, 0, 60}, 0x08},     {{0, 127, 0}, 0x10},
        {{0, 128, 0}, 0x02},     {{0, 0, 200}, 0x01},    {{212, 212, 212}, 0x07},
        {{213, 213, 213}, 0x3F}, {{43, 128, 212}, 0x23}, {{213, 60, 42}, 0x34},
        {{255, 85, 85}, 0x3C},   {{170, 85, 0}, 0x14},   {{255, 255, 255}, 0x3F},
    };
    for (const colour_case& c : cases)
        EXPECT_EQ(nearest_ega(c.rgb), c.ega)
            << int(c.rgb[0]) << ", " << int(c.rgb[1]) << ", " << int(c.rgb[2]);
}

} // namespace
