// The read-back of the screen: lines along rows and down columns in every kind of screen, and
// the row source that the row dispatcher fetches the picture's rows from.
#include "display/screen_read.h"
#include "screen_fixture.h"

#include "truecolour/convert.h"

#include <gtest/gtest.h>

namespace {

using namespace screen_fixture;

// The pixel at (x, y) as video memory holds it in the mode, one byte per byte of the pixel.
std::vector<uint8_t> pixel_at(const std::vector<uint8_t>& v, uint16_t x, uint16_t y) {
    uint32_t line = display_state.line_bytes;
    if (is_8514()) return {v[size_t(y) * 1024 + x]};
    // The packed test comes before the `color256` one because packed screens leave `color256` at 0
    // too and would be taken for planar. Two pixels share a byte, the even x in the low nibble: x
    // = 5 is the high nibble of byte 2.
    if (display.packed16) {
        uint8_t pair = v[y * line + x / 2];
        return {uint8_t(x & 1 ? pair >> 4 : pair & 0x0F)};
    }
    if (!options.color256) {
        // Plane n gives bit n of the colour, and the leftmost pixel is a byte's top bit: x = 13 is
        // mask 0x04 of byte 1. The planes are read from the card, not from `v`, so video memory
        // must not change after the snapshot.
        uint8_t p = 0;
        for (int plane = 0; plane < 4; ++plane)
            if (pc::vga::plane_byte(y * line + x / 8, plane) & (0x80 >> (x & 7))) p |= 1 << plane;
        return {p};
    }
    uint16_t b = pixel_bytes();
    auto at = v.begin() + long(y * line + uint32_t(x) * b);
    return {at, at + b};
}

class ScreenRead : public testing::TestWithParam<screen_case> {};

TEST_P(ScreenRead, LinesAlongRowsAndDownColumnsAreThePixelsOfVideoMemory) {
    start_screen(GetParam().kind);
    fill_noise(5);
    uint16_t b = pixel_bytes();
    const std::vector<uint8_t> v = video();
    struct line_case {
        uint16_t x, y;
        int16_t direction;
        uint16_t count;
    };
    // The first line starts inside a byte on 16-colour screens (x = 3); the last runs down the
    // right-hand column for the full height of the screen.
    const line_case lines[] = {
        {3, 7, along_row, 301},
        {0, 0, along_row, display_state.screen_w},
        {9, 100, along_row, 1},
        {13, 2, along_column, 200},
        {uint16_t(display_state.screen_w - 1), 0, along_column, display_state.screen_h},
    };
    for (const line_case& l : lines) {
        SCOPED_TRACE(testing::Message() << l.x << "," << l.y << " " << l.direction);
        size_t bytes = size_t(l.count) * b;
        // The one byte beyond the line is a marker: a reader that rounds its length up to whole
        // bytes or words would overwrite it.
        std::memset(line_buffer, 0xEE, bytes + 1);
        read_screen_line(l.y, l.x, l.direction, l.count, line_buffer, 4);
        EXPECT_EQ(line_buffer[bytes], 0xEE) << "nothing past the line";
        const uint8_t* got = line_buffer;
        for (uint16_t i = 0; i < l.count; ++i) {
            uint16_t x = l.direction == along_row ? uint16_t(l.x + i) : l.x;
            uint16_t y = l.direction == along_row ? l.y : uint16_t(l.y + i);
            std::vector<uint8_t> want = pixel_at(v, x, y);
            ASSERT_TRUE(std::equal(want.begin(), want.end(), got + size_t(i) * b)) << i;
        }
    }
}

TEST_P(ScreenRead, TheRowSourceDeliversTheRowsOfThePicture) {
    start_screen(GetParam().kind, 301, 57);
    fill_noise(6);
    // The position has to be set before `screen_source`, which works out the source's rows and
    // columns from it.
    display_state.left = 13;
    display_state.top = 21;
    screen_source();
    const std::vector<uint8_t> v = video();
    source_desc_record& s = picture_info.source_desc;
    bool sixteen = !is_8514() && !options.color256;
    // Sixteen-colour rows are widened to byte boundaries: columns 13 to 314 become 8 to 320, so
    // 312 pixels.
    uint16_t left = sixteen ? 8 : 13;
    uint16_t width = sixteen ? 312 : 301; // 8 .. 320: whole bytes of every plane
    EXPECT_EQ(s.source_kind, source_screen);
    EXPECT_EQ(s.width, width);
    EXPECT_EQ(s.height, 57);
    EXPECT_EQ(s.rows_left, 57);
    // On 16-colour screens this counts one plane, 312 / 8 = 39 bytes, while `fetch_row` returns
    // all four, 156.
    EXPECT_EQ(s.row_bytes, sixteen ? width / 8 : width * pixel_bytes());
    EXPECT_EQ(s.pixels_per_byte, sixteen ? (display.packed16 ? 2 : 8) : 1);

    // Top down, then from the bottom row up as a writer may ask.
    for (uint16_t r : {uint16_t(0), uint16_t(1), uint16_t(2)}) {
        // The source moves on by itself; `r` only says which row to expect.
        int16_t bytes = fetch_row(s);
        std::vector<uint8_t> want;
        for (uint16_t i = 0; i < width; ++i) {
            std::vector<uint8_t> p = pixel_at(v, uint16_t(left + i), uint16_t(21 + r));
            want.insert(want.end(), p.begin(), p.end());
        }
        // Packed screens are delivered as four planes as well, so the one-byte pixels expected are
        // regrouped for both 16-colour layouts.
        if (sixteen) {
            std::vector<uint8_t> planes(width / 2);
            bytes_to_planes(want.data(), planes.data(), width, 4);
            want = planes;
        }
        ASSERT_EQ(bytes, int16_t(want.size()));
        EXPECT_TRUE(std::equal(want.begin(), want.end(), line_buffer)) << r;
    }
    EXPECT_EQ(s.rows_left, 54);
    // From the bottom row, 21 + 56 = 77, two fetches with a step of -1 leave the source at row 75.
    s.current_row = uint16_t(21 + 56);
    s.row_step = -1;
    fetch_row(s);
    fetch_row(s);
    EXPECT_EQ(s.current_row, 21 + 54);
}

INSTANTIATE_TEST_SUITE_P(EveryScreenKind, ScreenRead, testing::ValuesIn(screen_cases),
                         screen_case_name);

TEST(ScreenReadPlanes, OnlyThePlanesAskedForAreRead) {
    start_screen(screen_kind::planar);
    fill_noise(8);
    uint8_t two[64], four[64];
    read_screen_line(5, 17, along_row, 64, two, 2);
    read_screen_line(5, 17, along_row, 64, four, 4);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(two[i], four[i] & 3) << i;
}

TEST(ScreenReadPlanes, TheAreaOfThePictureIsCutToTheScreen) {
    start_screen(screen_kind::colour256, 700, 2000);
    display_state.left = 100;
    display_state.top = -20;
    shown_area a = picture_area();
    EXPECT_EQ(a.left, 100);
    EXPECT_EQ(a.top, 0);
    // The right edge cuts the 700 pixels: 640 - 100 = 540.
    EXPECT_EQ(a.width, 540);
    // A top of -20 is raised to 0 without taking 20 off the row count.
    EXPECT_EQ(a.rows, display_state.rows_held);
    display_state.top = int16_t(video_rows() - 10);
    // Near the end of video memory the rows left there are the limit, not the picture's height.
    EXPECT_EQ(picture_area().rows, 10);
}

} // namespace
