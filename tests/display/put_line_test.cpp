// Scan-line output on the shipped Tseng ET4000 board (and the 8514/A profile): placement,
// scaling, translation and doubling, transparency in every path, the packed and planar 16-colour
// layouts, frames in conventional memory, the row limit, the screen clear and the frame copies.
#include "display/frames.h"
#include "display/video_window.h"
#include "display_fixture.h"

#include "platform/adapter_8514.h"
#include "platform/ports.h"

#include <vector>

namespace {

using namespace display_fixture;

// The caller starts a board first with start_shipped or start. The adapter is detected before the
// mode is shown, and pw and ph are the size of the picture, which may be larger or smaller than
// the screen.
void start_mode(const mode_entry& e, uint16_t pw, uint16_t ph) {
    detect_adapter();
    show(e, pw, ph);
}

// Reads video memory directly, past the bank window, so a row that went to the wrong bank shows up
// as a wrong pixel. In a mode with several bytes a pixel it returns the first byte of the pixel.
uint8_t linear_pixel(uint16_t x, uint16_t y) {
    return vram()[uint32_t(y) * display_state.line_bytes + x * display_state.bytes_pp];
}

// Two pixels share a byte: the even column is the low half and the odd column the high half, so
// byte 0x32 holds 2 and then 3.
uint8_t packed_pixel(uint16_t x, uint16_t y) {
    uint8_t v = vram()[uint32_t(y) * display_state.line_bytes + x / 2];
    return x & 1 ? uint8_t(v >> 4) : uint8_t(v & 0x0F);
}

// The factor 7 is odd, so the values repeat only after 256 pixels, and a row shifted by a few
// pixels cannot pass for the right one.
uint8_t pattern(uint16_t i) {
    return uint8_t(i * 7 + 3);
}

// The sum wraps at 256: with n = 1, colour 255 becomes 0.
void map_plus(uint8_t n) {
    for (int i = 0; i < 256; ++i)
        pixel_map[i] = uint8_t(i + n);
}

// Covers the horizontal margin both ways. Centring gives (640 - 320) / 2 = 160 across and (480 -
// 200) / 2 = 140 down. A given left margin replaces the 160 but leaves the vertical centring
// alone, so the top is 140 in both cases.
TEST(Placement, FirstRowCentresThePictureUnlessAMarginIsGiven) {
    struct place_case {
        int16_t x_set;
        int16_t given_left;
        int16_t left;
    };
    for (place_case c : {place_case{0, 0, 160}, place_case{1, 10, 10}}) {
        start_shipped();
        start_mode(mode_block.modes256[3], 320, 200); // 640 x 480
        options.x_margin_set = c.x_set;
        display_state.left = c.given_left;
        // The margins are worked out by the first row put while this flag is set, and that row
        // clears it again.
        banks.placement_pending = 1;
        fill_row(320, pattern);
        put_line(0xA000, 0, 0, 0, 320, 0);
        EXPECT_EQ(banks.placement_pending, 0);
        EXPECT_EQ(display_state.left, c.left);
        EXPECT_EQ(display_state.top, 140);
        for (uint16_t i = 0; i < 320; ++i)
            ASSERT_EQ(linear_pixel(uint16_t(c.left + i), 140), pattern(i));
    }
}

// The margins of 100 and 50 must have no effect in conventional memory. The frame is 4 paragraphs,
// 64 bytes for 16 x 4 pixels, so row 2 has to start at offset 2 * 16 = 32.
TEST(Placement, AFrameRowGetsNoMargins) {
    start_shipped();
    start_mode(mode_block.modes256[3], 16, 4);
    display_state.left = 100;
    display_state.top = 50;
    pc::arena_answer frame = pc::arena_allocate(4);
    ASSERT_EQ(frame.error, 0);
    fill_row(16, pattern);
    put_line(frame.segment, 0, 2, 1, 16, 0);
    for (uint16_t i = 0; i < 16; ++i)
        EXPECT_EQ(pc::peek8(pc::linear(frame.segment, uint16_t(32 + i))), pattern(i));
}

// The limit counts whole rows: 1 048 576 / 640 is 1638.4, so rows 0 to 1637 fit. For a dropped row
// put_row answers -1 while put_line still answers 0, so a caller of put_line cannot tell from the
// answer that nothing was drawn.
TEST(RowLimit, ARowAtTheLimitIsDropped) {
    start_shipped();
    start_mode(mode_block.modes256[3], 640, 2000);
    ASSERT_EQ(display_state.row_limit, 1638); // 1 MB / 640
    // A copy of the whole memory, so that a write at any address is noticed, not just one near the
    // dropped row.
    pc::zeroed_bytes before = vram();
    fill_row(640, pattern);
    EXPECT_EQ(put_row(0xA000, 0, 1638, 0, 640, 0), -1);
    EXPECT_EQ(put_line(0xA000, 0, 1638, 0, 640, 0), 0);
    EXPECT_EQ(vram(), before);
    EXPECT_EQ(put_row(0xA000, 0, 1637, 0, 640, 0), 0);
    EXPECT_EQ(vram()[1637u * 640 + 639], pattern(639));
}

// A 1280 x 1024 picture shrunk onto the 640 x 480 screen: s is the smaller of 500 000 and
// 468 750, 600 x 480 pixels shown.
void start_shrinking() {
    start_shipped();
    start_mode(mode_block.modes256[3], 1280, 1024);
    // Scales are in millionths. The smaller of the two is taken so that both sides fit: 1280 *
    // 0.46875 = 600 and 1024 * 0.46875 = 480, while 0.5 would make the picture 512 rows high.
    uint32_t sx = 640u * 1000000 / 1280, sy = 480u * 1000000 / 1024;
    display.scale = std::min(sx, sy);
    display.scaling = 1;
    display.first_row = 1;
    display_state.shown_w = 600;
    display_state.shown_h = display_state.rows_held = 480;
    // Leaves the placing to the first row drawn, which centres the 600 pixels with a left margin
    // of (640 - 600) / 2 = 20.
    banks.placement_pending = 1;
}

// A picture of pw x ph pixels enlarged by `scale` (in millionths) onto shown_w x shown_h pixels
// of the 640 x 480 screen from its top left corner.
void start_enlarging(uint16_t pw, uint16_t ph, uint32_t scale, uint16_t shown_w, uint16_t shown_h) {
    start_shipped();
    start_mode(mode_block.modes256[3], pw, ph);
    display.scale = scale;
    display.scaling = 1;
    display.first_row = 1;
    display_state.shown_w = shown_w;
    display_state.shown_h = display_state.rows_held = shown_h;
    // With no margins and no placement pending, target coordinates are screen coordinates, and the
    // tests can compute the expected pixels directly.
    display_state.left = display_state.top = 0;
    banks.placement_pending = 0;
}

TEST(Scaling, ShrinkingKeepsOneRowPerTargetRow) {
    start_shrinking();
    ASSERT_EQ(display.scale, 468750u);

    // Source row y belongs to target row y * 0.46875 rounded down, so rows 0, 1 and 2 share target
    // row 0 and row 3 opens target row 1. The first of a group is kept: the fills 0xE1 and 0xE2
    // must not replace the pattern of row 0.
    for (uint16_t y : {0, 1, 2, 3}) {
        for (uint16_t i = 0; i < 1280; ++i)
            line_buffer[i] = y == 0 ? pattern(i) : uint8_t(0xE0 + y);
        put_line(0xA000, 0, y, 0, 1280, 0);
    }
    EXPECT_EQ(display_state.left, 20);
    EXPECT_EQ(display_state.top, 0);
    // Target pixel k comes from the source pixel at which the accumulator passes k + 1 million.
    for (uint32_t k = 0; k < 600; ++k) {
        // This is (k + 1) * 1 000 000 / 468 750 rounded up, less one. For k = 0 the accumulator
        // reaches 468 750, 937 500 and then 1 406 250, so the third source pixel, index 2, is
        // taken; for k = 599 it is 1279, the last of the row.
        uint32_t source = uint32_t((uint64_t(k + 1) * 1000000 + 468750 - 1) / 468750 - 1);
        ASSERT_EQ(linear_pixel(uint16_t(20 + k), 0), pattern(uint16_t(source))) << k;
    }
    EXPECT_EQ(linear_pixel(20, 1), 0xE3); // source row 3 is the first of target row 1
    // Columns 19 and 620 are the nearest ones outside the 600 shown pixels, so they catch a row
    // that is one pixel too long or misplaced.
    EXPECT_EQ(linear_pixel(19, 0), 0);
    EXPECT_EQ(linear_pixel(620, 0), 0);
}

TEST(Scaling, ARowNotDrawnLeavesTheRowBufferForTheNext) {
    // A caller that puts one row buffer on several rows (a GIF block's background) gets the
    // same pixels on every target row, whichever source rows fall on an earlier target row.
    start_shrinking();
    for (uint16_t i = 0; i < 1280; ++i)
        line_buffer[i] = pattern(i);
    // Kept apart because a drawn row is shrunk inside line_buffer and the original pixels are gone
    // afterwards.
    const std::vector<uint8_t> row(line_buffer, line_buffer + 1280);
    put_line(0xA000, 0, 1, 0, 1280, 0); // target row 0, drawn (the buffer shrinks in place)
    std::copy(row.begin(), row.end(), line_buffer);
    put_line(0xA000, 0, 2, 0, 1280, 0);    // target row 0 again: not drawn
    // 2000 * 0.46875 is 937, past the 480 rows shown. Such a row is dropped before the buffer is
    // scaled, just like a repeat of a target row.
    put_line(0xA000, 0, 2000, 0, 1280, 0); // past the rows shown
    EXPECT_TRUE(std::equal(row.begin(), row.end(), line_buffer));
    put_line(0xA000, 0, 3, 0, 1280, 0); // target row 1
    for (uint16_t x = 20; x < 620; ++x)
        ASSERT_EQ(linear_pixel(x, 1), linear_pixel(x, 0)) << x;
}

TEST(Scaling, EnlargingWidensInPlaceAndTranslatesOnce) {
    start_enlarging(4, 4, 1500000, 6, 6);
    map_plus(1);
    const uint8_t row[4] = {10, 20, 30, 40};
    for (uint16_t y : {0, 1}) {
        // The buffer is filled again for each row, since put_line has widened and translated the
        // previous contents in place.
        std::memcpy(line_buffer, row, 4);
        put_line(0xA000, 0, y, 0, 4, 1);
    }
    // y = 0 covers target row 0 only, y = 1 rows 1 and 2.
    const uint8_t widened[6] = {11, 11, 21, 31, 31, 41};
    // Across, source pixel i starts at 1.5 * i rounded up (0, 2, 3, 5), so pixels 0 and 2 are two
    // wide. Down, the start is rounded down (0, 1, 3). Rows 1 and 2 come from a single call, and a
    // translation repeated for the second of them would show 12 instead of 11.
    for (uint16_t r : {0, 1, 2})
        for (uint16_t i = 0; i < 6; ++i)
            ASSERT_EQ(linear_pixel(i, r), widened[i]) << "row " << r << " pixel " << i;
    EXPECT_EQ(linear_pixel(0, 3), 0);
}

TEST(Scaling, EnlargedRowsAreDoubledOnce) {
    // The two widenings multiply: 2 source pixels become 4 by the scale and 8 by doubling. The row
    // is written on two target rows, so widening it again for the second one would leave eight
    // pixels of colour 1 there.
    start_enlarging(2, 2, 2000000, 8, 8);
    display.double_size = 1;
    line_buffer[0] = 1;
    line_buffer[1] = 2;
    put_line(0xA000, 0, 0, 0, 2, 0);
    const uint8_t expected[8] = {1, 1, 1, 1, 2, 2, 2, 2};
    for (uint16_t r : {0, 1})
        for (uint16_t i = 0; i < 8; ++i)
            ASSERT_EQ(linear_pixel(i, r), expected[i]) << "row " << r << " pixel " << i;
}

// One row put on several picture rows at once writes what that many put_line calls write when
// each gets the row afresh and translates it (the tests above pin those): also when the first
// rows land on a target row already written, so that the first put writes nothing.
TEST(RepeatedRows, MatchOnePutLineARowInEveryScaling) {
    struct repeat_case {
        const char* name;
        uint32_t scale; // 0: no scaling
        int16_t double_size;
        uint16_t first_y;
        uint16_t rows;
    };
    // The shrunk case from row 1 matters because row 2 has already filled target row 0: rows 1 and
    // 2 fall there again and write nothing, and row 3 is the first drawn. In the last case rows
    // 1020 to 1023 reach target rows 478 and 479, and the rows from 1024 on are past the 480
    // shown.
    const repeat_case cases[] = {
        {"unscaled", 0, 0, 3, 5},
        {"unscaled, doubled", 0, 1, 3, 5},
        {"shrunk", 468750, 0, 3, 10},
        {"shrunk, first rows on the row before", 468750, 0, 1, 10},
        {"enlarged", 1500000, 0, 1, 4},
        {"enlarged, doubled", 2000000, 1, 3, 3},
        {"past the rows shown", 468750, 0, 1020, 40},
    };
    for (const repeat_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both runs begin here, so they start from the same board, margins, colour map and last
        // row, and a difference in video memory can come only from the way the rows were put.
        auto start_case = [&] {
            start_shipped();
            // A picture that fills 600 x 480 pixels of the screen at the scale (1280 x 1024
            // unscaled, which leaves margins of 20 pixels).
            uint64_t fill_scale = c.scale ? c.scale : 468750;
            start_mode(mode_block.modes256[3], uint16_t(600 * 1000000ull / fill_scale),
                       uint16_t(480 * 1000000ull / fill_scale));
            display.scaling = c.scale != 0;
            display.scale = c.scale ? c.scale : 1000000;
            display.double_size = c.double_size;
            display.first_row = 1;
            display_state.shown_w = 600;
            display_state.shown_h = display_state.rows_held = 480;
            banks.placement_pending = 1;
            map_plus(1);
            // Row 2 goes first, as the rows of a picture before the repeated ones would.
            fill_row(300, [](uint16_t i) { return uint8_t(0x80 + i % 16); });
            put_line(0xA000, 0, 2, 0, 300, 1);
        };
        auto fill = [] { fill_row(300, pattern); };

        start_case();
        for (uint16_t r = 0; r < c.rows; ++r) {
            // Each put_line may leave the buffer scaled, doubled and translated, so the row is
            // filled in again before every call. The put_lines run below fills it once, and
            // put_lines must not apply those steps twice.
            fill();
            put_line(0xA000, 7, uint16_t(c.first_y + r), 0, 300, 1);
        }
        // Copied before start_case runs again, because the second run uses the same video memory.
        const pc::zeroed_bytes one_at_a_time = vram();
        int16_t last_row = display.last_row;

        start_case();
        fill();
        put_lines(0xA000, 7, c.first_y, 0, 300, 1, c.rows);
        EXPECT_TRUE(one_at_a_time == vram());
        // The last target row must agree too, since a following row is compared with it to decide
        // whether it is drawn.
        EXPECT_EQ(display.last_row, last_row);
    }
}

TEST(HostileSizes, AnEnlargedRowEndsAtTheRightEdgeOfTheScreen) {
    // A block placed past the picture's right edge (a GIF text grid, say) scales to a row that
    // starts near or past the screen's edge.
    start_enlarging(32, 24, 20000000, 640, 480);
    fill_row(8, [](uint16_t) { return uint8_t(9); });
    put_line(0xA000, 30, 2, 0, 8, 0); // pixels 600 to 759 of rows 40 to 59
    EXPECT_EQ(linear_pixel(639, 40), 9);
    EXPECT_EQ(linear_pixel(639, 59), 9);
    // A line is 640 bytes here, so pixels 640 to 759 of row 59 would land on columns 0 to 119 of
    // row 60 if the row were not cut.
    for (uint16_t x = 0; x < 640; ++x)
        ASSERT_EQ(linear_pixel(x, 60), 0) << "row 60, pixel " << x;
}

TEST(Translation, HappensBeforeDoubling) {
    start_shipped();
    start_mode(mode_block.modes256[3], 5, 1);
    display.double_size = 1;
    map_plus(1);
    // The 255 checks the wrap to 0. Translating just the five source pixels after doubling would
    // leave the second half of the ten unmapped.
    const uint8_t row[5] = {1, 7, 200, 255, 0};
    std::memcpy(line_buffer, row, 5);
    put_line(0xA000, 0, 0, 0, 5, 1);
    for (uint16_t i = 0; i < 10; ++i)
        EXPECT_EQ(linear_pixel(i, 0), uint8_t(row[i / 2] + 1)) << i;
    EXPECT_EQ(linear_pixel(10, 0), 0);
}

// ---- transparency in every path ----------------------------------------------------------------

enum class path { frame, linear, hicolour, packed, planar, adapter };

// One test body runs for every output path; the parameter picks the board, the mode and the
// function that reads a pixel back.
class Transparency : public ::testing::TestWithParam<path> {};

// First puts an opaque background of colour 15, then a row with transparent index 5 over it. The
// index is compared before translation: 5 would map to 11, so an 11 on the screen means that the
// test for transparency came too late. The mapped colours go up to 12, which fits the 16-colour
// layouts and differs from the background.
TEST_P(Transparency, TransparentPixelsKeepWhatWasThere) {
    path p = GetParam();
    uint16_t frame = 0;
    uint8_t (*pixel)(uint16_t, uint16_t) = linear_pixel;
    switch (p) {
    case path::frame:
    case path::linear:
        start_shipped();
        start_mode(mode_block.modes256[3], 16, 4);
        break;
    case path::hicolour:
        start_shipped();
        start_mode(mode_block.modes_hi[2], 16, 4); // 640 x 480 32K: bytes compared one by one
        break;
    case path::packed:
        start(packed_block());
        start_mode(mode_block.modes16[4], 16, 4);
        pixel = packed_pixel;
        break;
    case path::planar:
        start_shipped();
        start_mode(mode_block.modes16[1], 16, 4);
        // Makes the first row do the planar set-up itself.
        banks.planar_pending = 1;
        pixel = planar_pixel;
        break;
    case path::adapter:
        start_shipped("8514");
        // This path does not go through start_mode, so the screen fields that the row output reads
        // are filled in by hand before the mode is set.
        display_state.screen_w = 1024;
        display_state.screen_h = 768;
        display_state.row_limit = 768;
        display_state.bytes_pp = 1;
        options.color256 = 1;
        ASSERT_EQ(set_mode(0x2142, 0, 0, 0), 0);
        pixel = [](uint16_t x, uint16_t y) {
            return pc::adapter_8514::frame()[size_t(y) * 1024 + x];
        };
        break;
    }
    if (p == path::frame) {
        pc::arena_answer a = pc::arena_allocate(4);
        ASSERT_EQ(a.error, 0);
        frame = a.segment;
        // The reader is a plain function pointer, which a lambda with captures cannot convert to.
        // A static needs no capture, so the segment reaches the lambda this way.
        static uint16_t frame_segment;
        frame_segment = frame;
        pixel = [](uint16_t x, uint16_t y) {
            return pc::peek8(pc::linear(frame_segment, uint16_t(y * 16 + x)));
        };
    }
    int16_t to_memory = p == path::frame;
    uint16_t segment = to_memory ? frame : 0xA000;
    uint16_t b = display_state.bytes_pp;
    // An odd start makes the packed path begin in the high half of a byte, and columns 3 to 11
    // cross a plane byte at column 8.
    uint16_t x = 3;
    const uint8_t row[9] = {5, 1, 5, 2, 3, 5, 4, 5, 6};
    std::memset(line_buffer, 0x0F, 16u * b);
    put_line(segment, 0, 2, to_memory, 16, 0);

    picture_info.transparent = 1;
    picture_info.transparent_index = 5;
    map_plus(6);
    // The count given to put_line is in pixels, but the buffer holds b bytes for each, so every
    // value is repeated b times. That way each byte of a transparent pixel equals the index.
    for (uint16_t i = 0; i < 9 * b; ++i)
        line_buffer[i] = row[i / b];
    put_line(segment, x, 2, to_memory, 9, 1);
    for (uint16_t i = 0; i < 9; ++i) {
        uint8_t expected = row[i] == 5 ? 0x0F : uint8_t(row[i] + 6);
        ASSERT_EQ(pixel(uint16_t(x + i), 2), expected) << "pixel " << i;
    }
    // Columns 2 and 12 are the neighbours of the row's first and last pixels and must keep the
    // background.
    EXPECT_EQ(pixel(2, 2), 0x0F);
    EXPECT_EQ(pixel(12, 2), 0x0F);
}

INSTANTIATE_TEST_SUITE_P(Paths, Transparency,
                         ::testing::Values(path::frame, path::linear, path::hicolour, path::packed,
                                           path::planar, path::adapter));

// ---- the 16-colour layouts -----------------------------------------------------------------

TEST(Packed, OddFirstAndLastPixelsKeepTheOtherHalfOfTheirByte) {
    start(packed_block());
    start_mode(mode_block.modes16[4], 800, 600);
    ASSERT_EQ(display.packed16, 1);
    auto& v = pc::vga::card().vram;
    // A packed line of 800 pixels is 400 bytes.
    uint32_t base = 10u * 400;
    std::fill(v.begin() + base, v.begin() + base + 5, 0xAB);
    const uint8_t row[4] = {1, 2, 3, 4};
    std::memcpy(line_buffer, row, 4);
    put_line(0xA000, 3, 10, 0, 4, 0);
    // Pixel 3 is the high half of byte 1, which keeps its low B: 0x1B. Pixels 4 and 5 fill byte 2
    // as 0x32. Pixel 6 is the low half of byte 3, which keeps its high A: 0xA4. Bytes 0 and 4 are
    // outside the row.
    const uint8_t expected[5] = {0xAB, 0x1B, 0x32, 0xA4, 0xAB};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(v[base + i], expected[i]) << i;
}

TEST(Packed, RowAcrossABankBoundary) {
    start(packed_block());
    start_mode(mode_block.modes16[4], 800, 600);
    fill_row(800, [](uint16_t i) { return uint8_t(i % 13); });
    put_line(0xA000, 0, 163, 0, 800, 0); // address 65 200: 336 bytes, then bank 1
    for (uint16_t i = 0; i < 800; ++i)
        ASSERT_EQ(packed_pixel(i, 163), i % 13) << i;
    // Without the bank change, byte 336 of the row would wrap to address 0. It holds pixels 672
    // and 673, colours 9 and 10, so the mistake would leave a value other than 0.
    EXPECT_EQ(vram()[0], 0);
}

TEST(Planar, RowsReachEveryPlaneAndLeaveThePixelsAroundThem) {
    struct planar_case {
        const char* name;
        uint16_t x, count;
    };
    // The row starts at 655 * 100 = 65 500, so bank 1 begins at its byte 36, pixel 288. The
    // part-byte cases need the bit mask: 5 to 17 covers three pixels of byte 0, all of byte 1 and
    // two of byte 2, while 2 to 5 needs a mask cut on both sides.
    const planar_case cases[] = {
        {"across the bank boundary (address 65 500)", 3, 797},
        {"a part byte at both ends", 5, 13},
        {"inside one byte", 2, 4},
        {"whole bytes only", 8, 16},
        {"a part byte at the end", 0, 21},
    };
    for (const planar_case& c : cases) {
        SCOPED_TRACE(c.name);
        start_shipped();
        start_mode(mode_block.modes16[2], 800, 656); // 800 x 600 x 16, 100 bytes per line
        banks.planar_pending = 1;
        auto& v = pc::vga::card().vram;
        uint32_t base = 655u * 100;
        for (uint32_t i = base; i < base + 100; ++i)
            for (int plane = 0; plane < 4; ++plane)
                v[i * 4 + plane] = 0xFF; // colour 15 everywhere
        // The colours are 0 to 14 and the surroundings 15, so a pixel of the row that was missed
        // and a neighbour that was overwritten can both be told apart.
        fill_row(c.count, [](uint16_t i) { return uint8_t(i * 7 % 15); });
        put_line(0xA000, c.x, 655, 0, c.count, 0);
        for (uint16_t x = 0; x < 800; ++x) {
            bool in_row = x >= c.x && x < c.x + c.count;
            ASSERT_EQ(planar_pixel(x, 655), in_row ? (x - c.x) * 7 % 15 : 15) << x;
        }
        // The row leaves the controller ready for the next one: write mode 2, all planes enabled,
        // and the index on register 8, the bit mask. Anything else that programs these ports has
        // to set planar_pending again.
        EXPECT_EQ(banks.planar_pending, 0);
        EXPECT_EQ(pc::vga::card().gc[5] & 3, 2) << "write mode 2 stays";
        EXPECT_EQ(pc::vga::card().seq[2], 0x0F);
        EXPECT_EQ(pc::inp(0x3CE), 0x08);
    }
}

TEST(Planar, StateChangesProgramTheGraphicsController) {
    start_shipped();
    start_mode(mode_block.modes16[1], 640, 480);
    const auto& card = pc::vga::card();
    // State 1 is for drawing pixels: write mode 2, with the bit mask selected so that a mask goes
    // straight to the data port.
    planar_state(1);
    EXPECT_EQ(card.gc[5], 0x02);
    EXPECT_EQ(pc::inp(0x3CE), 0x08);
    // Lands in the bit mask, which state 1 left selected. State 2 must put it back to 0xFF, or
    // later byte writes would change just two pixels of each eight.
    pc::outp(0x3CF, 0x11);
    planar_state(2);
    EXPECT_EQ(card.gc[5], 0x00);
    EXPECT_EQ(card.gc[8], 0xFF);
    // Register 4 selects the plane to read, so a caller in state 2 can choose planes through the
    // data port alone.
    EXPECT_EQ(pc::inp(0x3CE), 0x04);
    planar_state(3);
    EXPECT_EQ(card.seq[2], 0x0F);
    EXPECT_EQ(pc::inp(0x3C4), 0x02);
    // Moves the index behind the back of planar_state, so that an unneeded reprogramming would be
    // seen. It also shows the rule for callers: asking for the current state does not repair
    // registers changed elsewhere.
    pc::outp(0x3CE, 0x06);
    planar_state(3); // the same state: nothing is written
    EXPECT_EQ(pc::inp(0x3CE), 0x06);

    start_shipped();
    start_mode(mode_block.modes256[3], 640, 480);
    uint8_t mode = card.gc[5];
    planar_state(1); // not a planar mode
    EXPECT_EQ(card.gc[5], mode);
    EXPECT_EQ(banks.planar, 0);
}

// ---- sizes that do not fit ------------------------------------------------------------------

TEST(HostileSizes, RowsNeverLeaveLineBuffer) {
    struct size_case {
        const char* name;
        int16_t double_size;
        uint32_t scale; // 0: no scaling
        uint16_t count;
        uint16_t first_row; // the first screen row the picture row reaches
    };
    // Each count is within or beyond what the buffer could be asked to hold after widening: 4096
    // pixels become 8192 doubled and 12 288 enlarged, and 2000 become 12 000 with both. The scale
    // moves row 5 to row 15, whereas doubling widens the row but leaves it at 5.
    const size_case cases[] = {
        {"doubled", 1, 0, 4096, 5},
        {"enlarged", 0, 3000000, 4096, 15},
        {"enlarged and doubled", 1, 3000000, 2000, 15},
        {"longer than the buffer", 0, 0, 60000, 5},
    };
    for (const size_case& c : cases) {
        SCOPED_TRACE(c.name);
        start_shipped();
        start_mode(mode_block.modes256[5], 1024, 768);
        auto* guard = static_cast<uint8_t*>(pc::near_alloc(512));
        // Allocated after line_buffer and required to lie above it, so a write that runs on past
        // the buffer into this block changes the 0xEE bytes.
        ASSERT_GT(guard, line_buffer);
        std::memset(guard, 0xEE, 512);
        display.double_size = c.double_size;
        display.scaling = c.scale != 0;
        display.scale = c.scale ? c.scale : 1000000;
        display_state.shown_h = 768;
        std::memset(line_buffer, 0x21, line_buffer_size);
        EXPECT_EQ(put_line(0xA000, 0, 5, 0, c.count, 0), 0);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(guard[i], 0xEE) << i;
        EXPECT_EQ(linear_pixel(0, c.first_row), 0x21);
        // Cutting the row must still leave it long enough to reach the last column of the 1024.
        EXPECT_EQ(linear_pixel(1023, c.first_row), 0x21);
    }
}

TEST(HostileSizes, RowsEndAtTheRightEdgeOfTheScreenInEveryLayout) {
    struct edge_case {
        const char* name;
        bool packed_board;
        int mode; // of the 256-colour list, or of the 16-colour list when `sixteen`
        bool sixteen;
        int16_t double_size;
        uint8_t (*pixel)(uint16_t, uint16_t);
    };
    const edge_case cases[] = {
        {"256 colours, 640 x 480", false, 3, false, 0, linear_pixel},
        {"256 colours, doubled", false, 3, false, 1, linear_pixel},
        {"planar 16 colours, 800 x 600", false, 2, true, 0, planar_pixel},
        {"packed 16 colours, 800 x 600", true, 4, true, 0, packed_pixel},
    };
    for (const edge_case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.packed_board)
            start(packed_block());
        else
            start_shipped();
        const mode_entry& e = c.sixteen ? mode_block.modes16[c.mode] : mode_block.modes256[c.mode];
        start_mode(e, 2048, 900);
        banks.planar_pending = 1;
        display.double_size = c.double_size;
        uint16_t w = display_state.screen_w;
        // 2000 pixels from column 20 of row 10: the row reaches the edge and stops there.
        fill_row(2000, [](uint16_t i) { return uint8_t(i % 15 + 1); });
        EXPECT_EQ(put_line(0xA000, 20, 10, 0, 2000, 0), 0);
        uint16_t last = uint16_t(w - 1);
        // On the 640-pixel screen the last column is 639, which shows source pixel 619, or 309
        // when each pixel is two wide.
        uint16_t source = uint16_t(c.double_size ? (last - 20) / 2 : last - 20);
        EXPECT_EQ(c.pixel(last, 10), source % 15 + 1);
        for (uint16_t x = 0; x < w; ++x)
            ASSERT_EQ(c.pixel(x, 11), 0) << "row 11, pixel " << x;
    }
}

TEST(HostileSizes, FrameRowsStayInsideTheFrame) {
    start_shipped();
    start_mode(mode_block.modes256[3], 16, 4);
    pc::arena_answer frame = pc::arena_allocate(4); // 16 x 4 bytes
    pc::arena_answer after = pc::arena_allocate(4);
    ASSERT_EQ(frame.error, 0);
    ASSERT_EQ(after.error, 0);
    // The frame's 64 bytes, then the control block and the block after it.
    uint32_t frame_end = pc::linear(frame.segment, 64);
    pc::fill_block(pc::linear(after.segment, 0), 0xEE, 64);
    // 80 bytes are the 16-byte control block and the 64 bytes of the next allocation. Damage to
    // either is found by comparing with this copy.
    std::vector<uint8_t> beyond(80);
    pc::read_block(frame_end, beyond.data(), beyond.size());
    std::memset(line_buffer, 0x33, 100);
    put_line(frame.segment, 10, 3, 1, 100, 0); // runs past the end of row 3
    put_line(frame.segment, 0, 4, 1, 16, 0);   // a row past the last
    // Column 40 of row 0 would be offset 40, inside the frame but in row 2, so a check against the
    // frame's end alone would not be enough.
    put_line(frame.segment, 40, 0, 1, 16, 0);  // starts past the row's end
    for (uint16_t i = 0; i < 80; ++i)
        ASSERT_EQ(pc::peek8(frame_end + i), beyond[i]) << i;
    // Row 3 starts at offset 48, so column 10 is offset 58: six pixels up to 63 are written and 57
    // stays 0.
    EXPECT_EQ(pc::peek8(pc::linear(frame.segment, 63)), 0x33);
    EXPECT_EQ(pc::peek8(pc::linear(frame.segment, 57)), 0x00);
    EXPECT_EQ(pc::peek8(pc::linear(frame.segment, 15)), 0x00);
}

// ---- the screen clear and the frame copies -----------------------------------------------

TEST(ClearScreen, ZeroesTheScreenAcrossBanks) {
    start_shipped();
    start_mode(mode_block.modes256[4], 800, 600);
    auto& v = pc::vga::card().vram;
    std::fill(v.begin(), v.end(), 0xAA);
    clear_screen();
    // 800 * 600 is 480 000 bytes, seven full 64 KB banks and part of an eighth. The clear has to
    // stop inside that last bank and leave the rest at 0xAA.
    EXPECT_TRUE(std::all_of(v.begin(), v.begin() + 480000, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(v.begin() + 480000, v.end(), [](uint8_t b) { return b == 0xAA; }));
    // 99 is past the sixteen banks of 1 MB, so it matches no bank that a later write asks for.
    EXPECT_EQ(banks.cur_bank, 99);
    EXPECT_EQ(banks.last_bank, 99);
}

TEST(FrameCopies, RoundTripInEveryLayout) {
    struct copy_case {
        const char* name;
        bool packed;
        int list; // 0 modes256, 1 modes16
        int slot;
        uint16_t left, top; // pixels; the 256-colour rows cross a bank boundary
    };
    // All three start just below 65 536: 81 * 800 + 700 = 65 500, 655 * 100 + 285 / 8 = 65 535 and
    // 163 * 400 + 660 / 2 = 65 530. The bank therefore changes within the first row, and in the
    // planar case after three pixels of a part byte.
    const copy_case cases[] = {
        {"256 colours", false, 0, 4, 700, 81},
        {"planar", false, 1, 2, 285, 655},
        {"packed", true, 1, 4, 660, 163},
    };
    for (const copy_case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.packed)
            start(packed_block());
        else
            start_shipped();
        const mode_entry& e = (c.list == 0 ? mode_block.modes256 : mode_block.modes16)[c.slot];
        start_mode(e, e.width, e.height);
        constexpr uint16_t w = 100, h = 3;
        pc::arena_answer source = pc::arena_allocate(w * h / 16 + 1);
        pc::arena_answer back = pc::arena_allocate(w * h / 16 + 1);
        ASSERT_EQ(source.error, 0);
        for (uint16_t i = 0; i < w * h; ++i)
            pc::poke8(pc::linear(source.segment, i), uint8_t(c.list == 0 ? i * 3 : i % 16));
        // The right and bottom edges are exclusive: left + 100 is the first column not copied.
        frame_to_screen(source.segment, c.left, c.top, uint16_t(c.left + w), uint16_t(c.top + h));
        screen_to_frame(back.segment, c.left, c.top, uint16_t(c.left + w), uint16_t(c.top + h));
        for (uint16_t i = 0; i < w * h; ++i)
            ASSERT_EQ(pc::peek8(pc::linear(back.segment, i)),
                      pc::peek8(pc::linear(source.segment, i)))
                << i;
        // Reads the screen without screen_to_frame, since two copies with the same mistake could
        // still agree with each other. Offset 299 is 2 * 100 + 99, the last pixel of the
        // rectangle.
        uint8_t (*pixel)(uint16_t, uint16_t) = c.packed      ? packed_pixel
                                               : c.list == 0 ? linear_pixel
                                                             : planar_pixel;
        EXPECT_EQ(pixel(uint16_t(c.left + 99), uint16_t(c.top + 2)),
                  pc::peek8(pc::linear(source.segment, 299)));
        // The copies change the planar registers, so they leave the set-up to be done again by the
        // next row.
        EXPECT_EQ(banks.planar_pending, 1);
    }
}

// ---- the 8514/A ---------------------------------------------------------------------------

TEST(Adapter8514, RowsAndBlocksGoThroughTheInterface) {
    start_shipped("8514");
    display_state.screen_w = 1024;
    display_state.screen_h = 768;
    display_state.row_limit = 768;
    display_state.bytes_pp = 1;
    ASSERT_EQ(set_mode(0x2142, 0, 0, 0), 0);
    fill_row(1024, pattern);
    put_line(0xA000, 0, 700, 0, 1024, 0);
    const auto& f = pc::adapter_8514::frame();
    for (uint16_t i = 0; i < 1024; ++i)
        ASSERT_EQ(f[700u * 1024 + i], pattern(i)) << i;

    // A 100-row rectangle goes in chunks of 48 rows and comes back the same.
    pc::arena_answer source = pc::arena_allocate(40 * 100 / 16 + 1);
    pc::arena_answer back = pc::arena_allocate(40 * 100 / 16 + 1);
    // Adding the row number makes each row start 41 higher than the one before, so rows swapped or
    // repeated at a chunk boundary do not match.
    for (uint16_t i = 0; i < 4000; ++i)
        pc::poke8(pc::linear(source.segment, i), uint8_t(i / 40 + i));
    frame_to_screen(source.segment, 10, 20, 50, 120);
    // Column 49 of row 119 is the last pixel inside the exclusive edges 50 and 120. It is byte
    // 3999 of row 99, and 99 + 3999 = 4098 leaves 2 in a byte.
    EXPECT_EQ(f[119u * 1024 + 49], uint8_t(99 + 3999));
    screen_to_frame(back.segment, 10, 20, 50, 120);
    for (uint16_t i = 0; i < 4000; ++i)
        ASSERT_EQ(pc::peek8(pc::linear(back.segment, i)), uint8_t(i / 40 + i)) << i;

    clear_screen();
    EXPECT_TRUE(std::all_of(f.begin(), f.end(), [](uint8_t b) { return b == 0; }));
}

} // namespace
