// The plane rows of the planar 16-colour pictures on the shipped board's 640 x 480 x 16 screen:
// at the picture's place, whole or doubled, cut at the screen's right edge and its row limit,
// and the planar set-up put back after the last row.
#include "display/plane_lines.h"
#include "display/video_window.h"
#include "display_fixture.h"

#include <array>
#include <vector>

namespace {

using namespace display_fixture;

// Byte i of plane p's row: a different pattern in every plane.
uint8_t plane_bits(uint16_t i, int p) {
    return uint8_t((i * 37 + 11) ^ (p * 0x5A));
}

// The colour of picture pixel x, from its bit in the four planes.
uint8_t picture_colour(uint16_t x) {
    uint8_t v = 0;
    for (int p = 0; p < 4; ++p)
        if (plane_bits(uint16_t(x / 8), p) & (0x80 >> (x % 8))) v = uint8_t(v | 1 << p);
    return v;
}

TEST(PlaneLines, RowsLandAtThePicturesPlaceWholeOrDoubledAndStopAtTheScreensEdges) {
    struct place_case {
        const char* name;
        int16_t doubled;
        int16_t left, top;  // the picture's margins, in pixels
        uint16_t bytes;     // bytes a plane row
        uint16_t row;       // the picture row
        uint16_t row_limit; // the screen's rows that take pixels
    };
    const place_case cases[] = {
        {"whole, from the top left corner", 0, 0, 0, 10, 0, 480},
        {"whole, from a margin, cut at the right edge", 0, 600, 100, 10, 7, 480},
        {"a margin that is not a whole byte rounds down", 0, 13, 0, 4, 3, 480},
        {"doubled, from the top left corner", 1, 0, 0, 12, 0, 480},
        {"doubled, from a margin, cut at the right edge", 1, 560, 40, 8, 20, 480},
        {"doubled, the second row past the row limit", 1, 0, 0, 6, 100, 201},
        {"whole, past the row limit", 0, 0, 0, 6, 300, 300},
    };
    for (const place_case& c : cases) {
        SCOPED_TRACE(c.name);
        start_shipped();
        show(mode_block.modes16[1], 640, 480);
        ASSERT_EQ(display_state.screen_w, 640);
        display.double_size = c.doubled;
        display_state.left = c.left;
        display_state.top = c.top;
        display_state.row_limit = c.row_limit;
        start_plane_lines(0xA000, 0);
        for (uint8_t p = 0; p < 4; ++p) {
            std::vector<uint8_t> bits(c.bytes);
            for (uint16_t i = 0; i < c.bytes; ++i)
                bits[i] = plane_bits(i, p);
            put_plane_line(0xA000, 0, bits.data(), c.bytes, c.row, p);
        }
        end_plane_lines(0);

        int factor = c.doubled ? 2 : 1;
        int left = c.left / 8 * 8;
        int first = c.top + factor * c.row;
        for (int y = std::max(first - 1, 0); y <= first + factor && y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                int px = (x - left) / factor;
                bool drawn = y >= first && y < first + factor && y < c.row_limit && x >= left &&
                             px < c.bytes * 8;
                ASSERT_EQ(planar_pixel(uint16_t(x), uint16_t(y)),
                          drawn ? picture_colour(uint16_t(px)) : 0)
                    << "x " << x << ", y " << y;
            }
        const auto& card = pc::vga::card();
        EXPECT_EQ(card.seq[2], 0x0F) << "all four planes written again";
        EXPECT_EQ(card.gc[5] & 3, 0) << "write mode 0";
        EXPECT_EQ(banks.planar, 0);
        EXPECT_EQ(banks.planar_pending, 1);
        EXPECT_EQ(banks.cur_bank, 0);
    }
}

} // namespace
