// Row conversion between the pixel classes, the row dispatcher, the nearest-colour search and the
// packing helpers.
#include "display/picture_info.h"
#include "display/screen_palette.h"
#include "platform/interrupts.h"
#include "shell/line_buffer.h"
#include "truecolour/convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

// Working palette entries the conversions read: 1 white, 2 (16, 132, 200), 6 next to 7.
void set_palette() {
    // The reset comes before the entries are laid over it. Entry 0 is not in the list below, yet
    // the conversions expect it to be black, so they rest on this call.
    reset_screen_palette();
    const uint8_t entries[][4] = {
        {1, 255, 255, 255}, {2, 16, 132, 200}, {6, 101, 50, 25}, {7, 100, 50, 25},
        {10, 0, 0, 160},    {11, 0, 170, 0},   {15, 200, 0, 0},
    };
    // The first number of each line is the entry, the other three its colour: entry 2 fills bytes
    // 6 to 8 with 16, 132, 200.
    for (const auto& e : entries)
        std::memcpy(working_palette + e[0] * 3, e + 1, 3);
}

// A row buffer of line_buffer's size with guard bytes behind it.
constexpr size_t guard_size = 64;
// A write of this very value into the guard bytes would go unseen, so the rows under test should
// not end in it.
constexpr uint8_t guard = 0xEE;

// The buffer must hold at least `guard_size` bytes, or the range would begin before it.
bool guard_intact(const bytes& buffer) {
    return std::all_of(buffer.end() - guard_size, buffer.end(),
                       [](uint8_t b) { return b == guard; });
}

// One call of `convert_row`: the row before it, the bytes expected at its start afterwards and the
// value returned. `out.size()` and `length` are separate because they differ for pairs that are
// not converted: 2 -> 0 keeps four bytes but reports 2.
struct conversion_case {
    int16_t source;
    int16_t target;
    // The orders matter where a side has 24 or 32 bits per pixel; the other cases pass 0.
    int16_t source_order;
    int16_t target_order;
    bytes in;
    // Counted in pixels, except for a source of class 10, where it counts packed bytes of two
    // pixels each.
    uint16_t count;
    bytes out;
    uint16_t length;
};

constexpr int16_t R = red_first, B = blue_first;

// Words are stored low byte first. Entry 2, (16, 132, 200), becomes 2, 16, 25 in five bits each,
// 0x0A19, stored as 0x19, 0x0A; with six green bits it is 2, 33, 25, or 0x1439. Class 1 as a
// target is a 6 x 6 x 6 cube, index 36 r + 6 g + b: blue 84, green 42, red 0 gives 6 + 2 = 8, and
// white gives 215.
TEST(ConvertRow, ConvertsEveryPairOfClassesInPlace) {
    // Entries 6 and 7 differ by one in red, so the 24-bit case that expects 7 for (100, 50, 25)
    // fails if the search settles for a near colour met earlier.
    const conversion_case cases[] = {
        // Palette indexes through the working palette.
        {1, 2, 0, 0, {1, 2}, 2, {0xFF, 0x7F, 0x19, 0x0A}, 4},
        {0, 3, 0, 0, {1, 2}, 2, {0xFF, 0xFF, 0x39, 0x14}, 4},
        {1, 4, 0, R, {2, 1, 0}, 3, {0x10, 0x84, 0xC8, 0xFF, 0xFF, 0xFF, 0, 0, 0}, 9},
        {1, 4, 0, B, {2}, 1, {0xC8, 0x84, 0x10}, 3},
        {1, 5, 0, R, {2, 1}, 2, {0x10, 0x84, 0xC8, 0, 0xFF, 0xFF, 0xFF, 0}, 8},
        {0, 5, 0, B, {2, 15}, 2, {0xC8, 0x84, 0x10, 0, 0, 0, 200, 0}, 8},
        {0, 10, 0, 0, {1, 2, 3, 4}, 4, {0x12, 0x34}, 2},
        {1, 10, 0, 0, {0x21, 0x32, 0x43}, 3, {0x12, 0x30}, 2},
        {0, 1, 0, 0, {5, 6}, 2, {5, 6}, 2},
        // 15-bit colour.
        {2, 1, 0, 0, {0xFF, 0x7F, 0x00, 0x00, 0x19, 0x0A}, 3, {215, 0, 22}, 3},
        {2, 3, 0, 0, {0x10, 0x42, 0xFF, 0x7F}, 2, {0x10, 0x84, 0xDF, 0xFF}, 4},
        {2, 4, 0, R, {0xFF, 0x7F, 0x19, 0x0A}, 2, {0xF8, 0xF8, 0xF8, 0x10, 0x80, 0xC8}, 6},
        {2, 5, 0, B, {0x19, 0x0A, 0xFF, 0x7F}, 2, {0xC8, 0x80, 0x10, 0, 0xF8, 0xF8, 0xF8, 0}, 8},
        // 16-bit colour; 16 -> 15 keeps only the top four green bits.
        {3, 1, 0, 0, {0xFF, 0xFF, 0x00, 0xF8}, 2, {215, 180}, 2},
        {3, 2, 0, 0, {0xFF, 0xFF, 0x39, 0x14}, 2, {0xDF, 0x7F, 0x19, 0x0A}, 4},
        {3, 4, 0, R, {0x1F, 0xF8, 0x39, 0x14}, 2, {0xF8, 0x00, 0xF8, 0x10, 0x84, 0xC8}, 6},
        {3, 5, 0, B, {0x1F, 0x00}, 1, {0xF8, 0x00, 0x00, 0}, 4},
        // 24- and 32-bit colour: blue-first rows are read in red-first order.
        {4, 0, R, 0, {100, 50, 25, 255, 255, 255, 0, 0, 1, 0, 160, 10}, 4, {7, 1, 0, 11}, 4},
        {4, 0, B, 0, {25, 50, 100, 0, 0, 199}, 2, {7, 15}, 2},
        {4, 1, R, 0, {255, 255, 255, 250, 250, 250, 251, 0, 0}, 3, {215, 215, 180}, 3},
        {4, 1, B, 0, {255, 255, 255, 250, 250, 250, 0, 0, 251}, 3, {215, 215, 180}, 3},
        {5, 1, B, 0, {0, 0, 251, 0, 84, 42, 0, 0}, 2, {180, 8}, 2},
        {4, 2, B, 0, {0xC8, 0x84, 0x10, 0xFF, 0xFF, 0xFF}, 2, {0x19, 0x0A, 0xFF, 0x7F}, 4},
        {5, 3, R, 0, {0x10, 0x84, 0xC8, 0, 0xFF, 0xFF, 0xFF, 0}, 2, {0x39, 0x14, 0xFF, 0xFF}, 4},
        {4, 5, R, R, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}, 12},
        {5, 4, B, B, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 9},
        {4, 5, B, R, {1, 2, 3, 4, 5, 6}, 2, {3, 2, 1, 0, 6, 5, 4, 0}, 8},
        {4, 4, R, B, {1, 2, 3, 4, 5, 6}, 2, {3, 2, 1, 6, 5, 4}, 6},
        {5, 5, B, B, {1, 2, 3, 0}, 1, {1, 2, 3, 0}, 4},
        // Two 4-bit indexes per byte, the count in bytes.
        {10, 0, 0, 0, {0x12, 0x34}, 2, {1, 2, 3, 4}, 4},
        {10, 1, 0, 0, {0xAB}, 1, {0xA, 0xB}, 2},
        {10, 2, 0, 0, {0x12, 0x21}, 2, {0xFF, 0x7F, 0x19, 0x0A, 0x19, 0x0A, 0xFF, 0x7F}, 8},
        {10, 4, 0, R, {0x21}, 1, {0x10, 0x84, 0xC8, 0xFF, 0xFF, 0xFF}, 6},
        // Pairs that are not converted keep the row and report its length.
        {2, 0, 0, 0, {0xFF, 0x7F, 0x10, 0x42}, 2, {0xFF, 0x7F, 0x10, 0x42}, 2},
        {2, 2, 0, 0, {0xFF, 0x7F}, 1, {0xFF, 0x7F}, 2},
        {3, 0, 0, 0, {0xFF, 0xFF}, 1, {0xFF, 0xFF}, 1},
        {3, 3, 0, 0, {0x39, 0x14}, 1, {0x39, 0x14}, 2},
        {4, 10, B, 0, {1, 2, 3, 4, 5, 6}, 2, {1, 2, 3, 4, 5, 6}, 1},
        {10, 10, 0, 0, {0x12, 0x34, 0x56}, 3, {0x12, 0x34, 0x56}, 1},
        {6, 1, 0, 0, {1, 2}, 2, {1, 2}, 1},
        {1, 7, 0, 0, {1, 2}, 2, {1, 2}, 1},
        // Only the low 8 bits of a class count.
        {0x201, 0x102, 0, 0, {1}, 1, {0xFF, 0x7F}, 2},
    };
    // Indexes are looked up in the global working palette, so it must be filled before the first
    // conversion.
    set_palette();
    for (const conversion_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " -> " << c.target << " orders "
                                        << c.source_order << "/" << c.target_order);
        // Each case gets a fresh row with room to grow, as the result replaces the source in
        // place; the longest result in the table is 12 bytes.
        bytes row(64, guard);
        std::copy(c.in.begin(), c.in.end(), row.begin());
        // The call takes the target class before the source class, but the source order before the
        // target order. The table lists the source first in both.
        uint16_t length =
            convert_row(row.data(), c.target, c.source, c.count, c.source_order, c.target_order);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(bytes(row.begin(), row.begin() + long(c.out.size())), c.out);
        // Only bytes past both the source and the result must be untouched. When a row shrinks,
        // say from six bytes to four, the two left over are not checked.
        size_t used = std::max(c.in.size(), c.out.size());
        EXPECT_TRUE(
            std::all_of(row.begin() + long(used), row.end(), [](uint8_t b) { return b == guard; }));
    }
}

// A widening conversion of a row that fills the row buffer gives, pixel for pixel, what the same
// conversion gives for each pixel alone: no pixel is overwritten before it is read.
TEST(ConvertRow, TwentyFourBitsGiveTheTopFiveBitsOfEachComponentAtEveryCount) {
    // Every count up to 40 (each remainder of 4 and 8 several times) and a row as long as the
    // room allows, both byte orders, on bytes of every bit pattern; each word checked on its own,
    // and nothing written past the row.
    for (int16_t order : {red_first, blue_first})
        for (uint16_t count = 1; count <= 41; ++count) {
            // The last round, 41, does not stand for 41 pixels but for the longest row that
            // `line_room` holds at three bytes a pixel.
            uint16_t pixels = count == 41 ? uint16_t(line_room / 3) : count;
            SCOPED_TRACE(testing::Message() << pixels << " pixels, order " << order);
            bytes row(size_t(pixels) * 3);
            // The count is mixed in so that each round has other bytes, and the shifted index
            // keeps the pattern from simply repeating every 256 bytes.
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = uint8_t((i * 151 + count) ^ (i >> 3));
            // The conversion overwrites its source, so `row` keeps the original for working out
            // the expected words.
            bytes converted = row;
            // Growing the vector fills only the new bytes with the guard; the pixels at the start
            // stay. This needs `pixels * 3` to be no more than `line_room`.
            converted.resize(line_room, guard);
            // The result is a length in bytes, two for each pixel.
            ASSERT_EQ(convert_row(converted.data(), class_rgb15, class_rgb24, pixels, order, R),
                      pixels * 2);
            for (uint16_t x = 0; x < pixels; ++x) {
                const uint8_t* p = row.data() + x * 3;
                uint8_t red = order == R ? p[0] : p[2], blue = order == R ? p[2] : p[0];
                // Each component loses its low three bits: (16, 132, 200) gives 2 << 10 | 16 << 5
                // | 25 = 0x0A19.
                auto want = uint16_t((red >> 3) << 10 | (p[1] >> 3) << 5 | blue >> 3);
                ASSERT_EQ(converted[x * 2] | converted[x * 2 + 1] << 8, want) << "pixel " << x;
            }
            // The check starts after the three source bytes of each pixel, not after the two of
            // the result, since what lies between may still be old source.
            EXPECT_TRUE(std::all_of(converted.begin() + pixels * 3, converted.end(),
                                    [](uint8_t b) { return b == guard; }));
        }
}

// The result is longer than the source and both begin at the same address. Working forwards from 1
// to 4 bytes, pixel 0 would overwrite the indexes of pixels 1 to 3 before they are read.
TEST(ConvertRow, WidensAFullRowFromItsEnd) {
    struct widening {
        int16_t source;
        int16_t target;
        uint16_t in_size;  // bytes of one source unit (a packed byte holds two pixels)
        uint16_t out_size; // bytes that unit becomes
    };
    const widening cases[] = {
        {1, 5, 1, 4}, {1, 4, 1, 3},  {0, 2, 1, 2},  {2, 5, 2, 4},  {3, 4, 2, 3},
        {4, 5, 3, 4}, {10, 0, 1, 2}, {10, 5, 1, 8}, {10, 3, 1, 4},
    };
    set_palette();
    // These colours replace those of `set_palette`. Red equals the index, so each index has a
    // colour of its own and a pixel made from an overwritten index shows up.
    for (uint16_t i = 0; i < 256; ++i) {
        working_palette[i * 3] = uint8_t(i);
        working_palette[i * 3 + 1] = uint8_t(255 - i);
        working_palette[i * 3 + 2] = uint8_t(i * 7);
    }
    for (const widening& w : cases) {
        SCOPED_TRACE(testing::Message() << w.source << " -> " << w.target);
        // As many units as the result has room for. With the buffer's 4096 bytes, three-byte
        // pixels give 1365 units and 4095 bytes, so the last byte stays free.
        uint16_t units = uint16_t(line_buffer_size / w.out_size);
        bytes row(line_buffer_size + guard_size, guard);
        for (size_t i = 0; i < size_t(units) * w.in_size; ++i)
            row[i] = uint8_t(i * 13 + i / 251);
        bytes expected;
        // The expected row is built one unit at a time, where no other unit can be overwritten. It
        // must be done before the whole row is converted, as that destroys the source.
        for (uint16_t u = 0; u < units; ++u) {
            // Eight bytes hold the largest result of one unit, a packed byte turned into two
            // 32-bit pixels.
            uint8_t one[8] = {};
            std::memcpy(one, row.data() + u * w.in_size, w.in_size);
            convert_row(one, w.target, w.source, 1, R, B);
            expected.insert(expected.end(), one, one + w.out_size);
        }
        uint16_t length = convert_row(row.data(), w.target, w.source, units, R, B);
        EXPECT_EQ(length, units * w.out_size);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), row.begin()));
        EXPECT_TRUE(guard_intact(row));
    }
}

// Whichever of source and result fills the buffer first sets the limit: the result for 1 -> 5, the
// source for 4 -> 2. The length returned is that of the shortened row, so a caller can tell that
// pixels were dropped.
TEST(ConvertRow, ACountPastTheRowBufferIsCutToWhatFits) {
    struct clip_case {
        int16_t source;
        int16_t target;
        uint16_t count;
        uint16_t length;
    };
    const clip_case cases[] = {
        {1, 5, 3000, 4096},  // 1024 pixels of 4 bytes
        {4, 2, 2000, 2730},  // the source fits 1365 pixels of 3 bytes
        {10, 4, 1000, 4092}, // 682 pixels from 341 packed bytes
        {1, 10, 6000, 2048}, // 4096 indexes
        {2, 2, 60000, 4096}, // not converted, but no longer than the buffer
    };
    set_palette();
    for (const clip_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " -> " << c.target);
        bytes row(line_buffer_size + guard_size, guard);
        // The whole buffer is filled so that any source unit within it has a known value. Only the
        // length and the guard are checked here, not the pixels.
        std::fill(row.begin(), row.begin() + line_buffer_size, uint8_t(1));
        EXPECT_EQ(convert_row(row.data(), c.target, c.source, c.count, R, R), c.length);
        EXPECT_TRUE(guard_intact(row));
    }
}

// The second argument is the distance between pixels and the third their number. The fourth byte
// of each pixel stays, and so do the 7 and 8 after the second pixel.
TEST(SwapRb, ExchangesFirstAndThirdByteOfEachPixel) {
    bytes row = {1, 2, 3, 9, 4, 5, 6, 9, 7, 8};
    swap_rb(row.data(), 4, 2);
    EXPECT_EQ(row, (bytes{3, 2, 1, 9, 6, 5, 4, 9, 7, 8}));
}

// ---- The row dispatcher -----------------------------------------------------------------------

int16_t fetched_rows = 0;

// Two pixels of 24-bit colour, blue first: white and (16, 132, 200).
int16_t two_pixels(source_desc_record& source) {
    const uint8_t pixels[] = {0xFF, 0xFF, 0xFF, 0xC8, 0x84, 0x10};
    std::memcpy(source.row_buffer, pixels, sizeof pixels);
    // The running count as the result lets a test see both that the fetch was called and that its
    // result was handed on.
    return ++fetched_rows;
}

// Puts `two_pixels` in the place of the BMP row fetch and points the global picture description at
// a small guarded row, so `fetch_row` can run without a file. The registry outlives the test, so
// the earlier fetch is kept and put back afterwards.
class FetchRow : public testing::Test {
  protected:
    void SetUp() override {
        kept = registered_row_fetch(source_bmp);
        register_row_fetch(source_bmp, two_pixels);
        // The reset must come before the fields below are set, or it would undo them.
        reset_picture_info();
        fetched_rows = 0;
        // The width gives the number of pixels to convert: two here, hence the four bytes of
        // 15-bit colour expected below.
        picture_info.width = 2;
        source_desc_record& s = picture_info.source_desc;
        s.row_buffer = row;
        s.source_kind = source_bmp;
        s.source_class = class_rgb24;
        s.rgb_order = blue_first;
        s.rows_left = 5;
        std::fill(std::begin(row), std::end(row), guard);
    }
    // This also removes the `failed_load` that one test registers under the same kind.
    void TearDown() override { register_row_fetch(source_bmp, kept); }

    row_fetch_function kept = nullptr;
    uint8_t row[16];
};

TEST_F(FetchRow, ColourMode3Delivers15BitValues) {
    source_desc_record& s = picture_info.source_desc;
    s.colour_mode = 3;
    // The result is the converted length, two pixels of two bytes, and not the 1 that the fetch
    // itself returned.
    EXPECT_EQ(fetch_row(s), 4);
    EXPECT_EQ(s.rows_left, 4);
    EXPECT_EQ(bytes(row, row + 4), (bytes{0xFF, 0x7F, 0x19, 0x0A}));
}

int16_t failed_load(source_desc_record&) {
    return -3;
}

// A failed fetch still uses up a row: `rows_left` goes from 5 to 4.
TEST_F(FetchRow, ColourMode3HandsAFailedFetchOnUnconverted) {
    source_desc_record& s = picture_info.source_desc;
    s.colour_mode = 3;
    register_row_fetch(source_bmp, failed_load);
    EXPECT_EQ(fetch_row(s), -3);
    EXPECT_EQ(s.rows_left, 4);
    // Converting the untouched guard bytes would have given 0x77BD and put 0xBD here, so this also
    // shows that no conversion ran.
    EXPECT_EQ(row[0], guard);
}

TEST_F(FetchRow, OtherColourModesReturnTheFetchResultAndLeaveTheRow) {
    source_desc_record& s = picture_info.source_desc;
    s.colour_mode = 1;
    fetch_row(s);
    // The second fetch returns 2, the running count, so the result comes through unchanged.
    EXPECT_EQ(fetch_row(s), 2);
    EXPECT_EQ(s.rows_left, 3);
    EXPECT_EQ(bytes(row, row + 6), (bytes{0xFF, 0xFF, 0xFF, 0xC8, 0x84, 0x10}));
}

TEST_F(FetchRow, KindsWithoutAFetchFetchNothingButCountTheRow) {
    source_desc_record& s = picture_info.source_desc;
    s.source_kind = source_pcx;
    // The fixture keeps only the BMP fetch, so this test must save the PCX one and put it back
    // itself.
    row_fetch_function pcx = registered_row_fetch(source_pcx);
    register_row_fetch(source_pcx, nullptr);
    EXPECT_EQ(fetch_row(s), 0);
    register_row_fetch(source_pcx, pcx);
    s.source_kind = 5;
    EXPECT_EQ(fetch_row(s), 0);
    // Both calls took a row from the five, although neither fetched one.
    EXPECT_EQ(s.rows_left, 3);
    EXPECT_EQ(fetched_rows, 0);
    EXPECT_EQ(row[0], guard);
}

// Registering under an unknown kind faults, while asking for one merely gives null. The fetch set
// up by the fixture is unharmed by the refused call.
TEST_F(FetchRow, OnlyTheFiveSourceKindsTakeAFetch) {
    EXPECT_THROW(register_row_fetch(5, two_pixels), pc::machine_fault);
    EXPECT_EQ(registered_row_fetch(5), nullptr);
    EXPECT_EQ(registered_row_fetch(source_bmp), two_pixels);
}

// ---- Nearest colour ---------------------------------------------------------------------------

TEST(NearestColour, PicksTheSmallestDistanceWithItsLimits) {
    // `index` is the entry chosen and `far` is 1 when its distance, the sum of the squared
    // differences, is 300 or more. Index 0 with `far` set also stands for no entry found.
    struct nearest_case {
        const char* what;
        bytes colour;
        bytes palette;
        uint8_t index;
        uint8_t far;
    };
    // The distances behind the limits: 17, 3, 1 gives 289 + 9 + 1 = 299; three tens give 300; 222
    // squared is 49284, above C000h = 49152; 255 squared twice is 130050, too large for 16 bits,
    // so the entry at 40000 wins. Both entries of the tie are at 100.
    const nearest_case cases[] = {
        {"an exact match ends the search",
         {100, 50, 25},
         {0, 0, 0, 101, 50, 25, 100, 50, 25},
         2,
         0},
        {"the earlier entry wins a tie", {10, 10, 10}, {0, 0, 0, 10, 10, 20, 10, 20, 10}, 1, 0},
        {"299 is near", {0, 0, 0}, {200, 0, 0, 17, 3, 1}, 1, 0},
        {"300 is far", {0, 0, 0}, {200, 0, 0, 10, 10, 10}, 1, 1},
        {"C000h and more never win", {0, 0, 0}, {255, 0, 0, 0, 222, 0}, 0, 1},
        {"a sum past 16 bits is passed over", {0, 0, 0}, {255, 255, 0, 0, 0, 200}, 1, 1},
        {"no palette entries", {1, 2, 3}, {}, 0, 1},
    };
    for (const nearest_case& c : cases) {
        SCOPED_TRACE(c.what);
        nearest_result r =
            nearest_colour(c.colour.data(), c.palette.data(), int16_t(c.palette.size() / 3));
        EXPECT_EQ(r.index, c.index);
        EXPECT_EQ(r.far, c.far);
    }
}

// The exact match is entry 2, which a count of 2 leaves out, so the nearest of the first two is
// taken.
TEST(NearestColour, LooksOnlyAtTheFirstNEntries) {
    const uint8_t palette[] = {0, 0, 0, 90, 90, 90, 100, 100, 100};
    const uint8_t colour[] = {100, 100, 100};
    EXPECT_EQ(nearest_colour(colour, palette, 2).index, 1);
    EXPECT_EQ(nearest_colour(colour, palette, 3).index, 2);
}

// The third colour is 100 + 400 = 500 from entry 2, which counts as far, yet its index is stored
// all the same. The fifth result byte must keep its 9, as only four colours are mapped.
TEST(MapColours, StoresTheNearestEntryOfEachColour) {
    const uint8_t palette[] = {0, 0, 0, 255, 255, 255, 200, 0, 0};
    const uint8_t colours[] = {250, 240, 255, 10, 0, 5, 190, 20, 0, 255, 0, 0};
    uint8_t result[5] = {9, 9, 9, 9, 9};
    map_colours(colours, 4, palette, 3, result);
    EXPECT_EQ(bytes(result, result + 5), (bytes{1, 0, 2, 2, 9}));
}

// ---- Packing helpers --------------------------------------------------------------------------

TEST(Packing, UnpacksMostSignificantBitsFirst) {
    // Each case is run both ways: `in` unpacks to `out`, and packing that gives `in` again. 0xB4
    // is 10 11 01 00 in bits, so at four pixels a byte it gives 2, 3, 1, 0.
    struct unpack_case {
        uint8_t per_byte;
        bytes in;
        bytes out;
    };
    const unpack_case cases[] = {
        {4, {0xB4}, {2, 3, 1, 0}},
        {2, {0x12, 0xF0}, {1, 2, 15, 0}},
        {8, {0xA1}, {1, 0, 1, 0, 0, 0, 0, 1}},
        {1, {7, 8}, {7, 8}},
    };
    for (const unpack_case& c : cases) {
        bytes row(16, guard);
        std::copy(c.in.begin(), c.in.end(), row.begin());
        // Unpacking counts bytes and returns pixels; packing, below, counts pixels and returns
        // bytes.
        EXPECT_EQ(unpack_pixels(row.data(), uint16_t(c.in.size()), c.per_byte), c.out.size());
        EXPECT_EQ(bytes(row.begin(), row.begin() + long(c.out.size())), c.out);
        EXPECT_EQ(pack_pixels(row.data(), uint16_t(c.out.size()), c.per_byte), c.in.size());
        EXPECT_EQ(bytes(row.begin(), row.begin() + long(c.in.size())), c.in);
    }
}

// Every byte value, in one row unpacked in place, at 2, 4 and 8 pixels a byte: pixel k of a byte
// is its k-th group of 8 / per_byte bits from the top.  Counts that do not divide 8 take their
// pixels from the low end of the byte.
TEST(Packing, EveryByteValueUnpacksInPlace) {
    for (unsigned per_byte : {2u, 4u, 8u}) {
        SCOPED_TRACE(per_byte);
        const unsigned bits = 8 / per_byte;
        bytes row(line_buffer_size + guard_size, guard);
        for (unsigned v = 0; v < 256; ++v)
            row[v] = uint8_t(v);
        EXPECT_EQ(unpack_pixels(row.data(), 256, uint8_t(per_byte)), 256 * per_byte);
        // For 0xB4 at four pixels a byte, pixel 1 is 0xB4 shifted right by 4, then masked with 3,
        // which is 3.
        for (unsigned v = 0; v < 256; ++v)
            for (unsigned k = 0; k < per_byte; ++k)
                ASSERT_EQ(row[v * per_byte + k], (v >> (8 - bits * (k + 1))) & ((1u << bits) - 1))
                    << "byte " << v << ", pixel " << k;
        EXPECT_TRUE(std::all_of(row.begin() + 256 * per_byte, row.begin() + line_buffer_size,
                                [](uint8_t b) { return b == guard; }));
    }
    // Three pixels a byte take two bits each and leave the top two bits out: 0xB4 ends in 11 01
    // 00, giving 3, 1, 0, and 0x1F ends in 01 11 11, giving 1, 3, 3.
    bytes row = {0xB4, 0x1F, guard, guard, guard, guard, guard};
    EXPECT_EQ(unpack_pixels(row.data(), 2, 3), 6);
    EXPECT_EQ(row, (bytes{3, 1, 0, 1, 3, 3, guard}));
}

TEST(Packing, PacksMaskedPixelsAndRoundsALastGroupUp) {
    // Only the low four bits of each pixel count: 0x13 and 0x22 make 0x32. The fifth pixel has no
    // partner, so it goes into the high half of a third byte with zero below.
    bytes row = {0x13, 0x22, 0x0F, 0x01, 0x03};
    EXPECT_EQ(pack_pixels(row.data(), 5, 2), 3);
    EXPECT_EQ(bytes(row.begin(), row.begin() + 3), (bytes{0x32, 0xF1, 0x30}));
    bytes bits = {1, 1, 0};
    EXPECT_EQ(pack_pixels(bits.data(), 3, 8), 1);
    EXPECT_EQ(bits[0], 0xC0);
}

// 3000 bytes would give 6000 pixels, more than the buffer holds. The last pixel that fits is the
// low half of a 0x5A, hence 0xA.
TEST(Packing, UnpackingStopsAtTheRowBuffer) {
    bytes row(line_buffer_size + guard_size, guard);
    std::fill(row.begin(), row.begin() + line_buffer_size, uint8_t(0x5A));
    EXPECT_EQ(unpack_pixels(row.data(), 3000, 2), line_buffer_size);
    EXPECT_TRUE(guard_intact(row));
    EXPECT_EQ(row[line_buffer_size - 1], 0xA);
}

// Plane 0 gives bit 0 of each pixel. Pixel 0 is set in planes 0 and 1, so it is 3; pixel 7 is set
// in planes 0 and 2, so it is 5.
TEST(Packing, BitPlanesToPixelsAndBack) {
    // Plane 0: 1000 0001, plane 1: 1100 0000, plane 2: 0000 0001.
    const uint8_t planes[] = {0x81, 0xC0, 0x01};
    uint8_t pixels[8];
    EXPECT_EQ(planes_to_bytes(planes, pixels, 1, 3), 8);
    EXPECT_EQ(bytes(pixels, pixels + 8), (bytes{3, 2, 0, 0, 0, 0, 0, 5}));
    // The old bits must be replaced and not merely added to, or the nines would show in the
    // planes.
    uint8_t back[3] = {9, 9, 9};
    EXPECT_EQ(bytes_to_planes(pixels, back, 8, 3), 8);
    EXPECT_EQ(bytes(back, back + 3), (bytes(planes, planes + 3)));
}

TEST(Packing, PlanesAndPixelsOfEveryWidthMatchThemBitByBit) {
    // Every width up to 48 (each remainder of 16 three times) and every plane count, on pixels
    // of every bit pattern; each pixel and plane bit checked on its own.
    bytes pixels(48);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t((i * 73 + 41) ^ (i >> 2));
    for (uint8_t planes = 1; planes <= 9; ++planes) {
        for (uint16_t width = 1; width <= 48; ++width) {
            SCOPED_TRACE(testing::Message() << int(planes) << " planes, " << width << " pixels");
            // A part byte counts as a whole one: nine pixels need two bytes in each plane.
            const uint16_t plane_bytes = uint16_t((width + 7) / 8);
            // A pixel has eight bits, so a ninth plane adds nothing. The buffer has room for eight
            // planes only, and the guard behind it shows if another is written.
            const uint8_t kept = std::min<uint8_t>(planes, 8);
            bytes result(size_t(plane_bytes) * kept + guard_size, guard);
            EXPECT_EQ(bytes_to_planes(pixels.data(), result.data(), width, planes), width);
            // The planes lie one after another, each `plane_bytes` long. Bits past the width must
            // be clear: with ten pixels, the last six of the second byte.
            for (uint8_t p = 0; p < kept; ++p)
                for (uint16_t x = 0; x < plane_bytes * 8; ++x) {
                    bool bit = result[size_t(p) * plane_bytes + x / 8] & 0x80 >> x % 8;
                    ASSERT_EQ(bit, x < width && (pixels[x] >> p & 1))
                        << "plane " << int(p) << " pixel " << x;
                }
            EXPECT_TRUE(guard_intact(result));
            bytes back(size_t(plane_bytes) * 8 + guard_size, guard);
            EXPECT_EQ(planes_to_bytes(result.data(), back.data(), plane_bytes, planes),
                      plane_bytes * 8);
            // Only the bits of the planes kept come back: with three planes a pixel is masked with
            // 7. The pixels that fill up the last byte are 0.
            for (uint16_t x = 0; x < plane_bytes * 8; ++x)
                ASSERT_EQ(back[x], x < width ? pixels[x] & ((1u << kept) - 1) : 0) << "pixel " << x;
            EXPECT_TRUE(guard_intact(back));
        }
    }
}

TEST(Packing, PlanesOfTwoBytesAndAPartByte) {
    // Each plane has two bytes, plane 0 first: its last bit makes pixel 15 a 1, and the first bit
    // of plane 1 makes pixel 0 a 2.
    const uint8_t planes[] = {0x00, 0x01, 0x80, 0x00};
    uint8_t pixels[16];
    planes_to_bytes(planes, pixels, 2, 2);
    EXPECT_EQ(pixels[15], 1);
    EXPECT_EQ(pixels[0], 2);
    EXPECT_EQ(std::count(pixels, pixels + 16, 0), 14);
    // Ten pixels: each plane takes two bytes, the last with the bits of two pixels.
    const uint8_t ten[] = {1, 0, 0, 0, 0, 0, 0, 0, 3, 2};
    uint8_t result[4] = {9, 9, 9, 9};
    EXPECT_EQ(bytes_to_planes(ten, result, 10, 2), 10);
    // Pixel 8 is 3 and sets the top bit of the second byte in both planes; pixel 9 is 2 and sets
    // the next bit in plane 1 only, giving 0x80 and 0xC0.
    EXPECT_EQ(bytes(result, result + 4), (bytes{0x80, 0x80, 0x00, 0xC0}));
}

} // namespace
