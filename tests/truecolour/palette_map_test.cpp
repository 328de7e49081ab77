// The fresh mappings of a picture's palette: its own colours in 256-colour and 16-colour modes,
// the colour cube and the standard EGA palette for pictures without one, black and white for two
// colours; the GIF background moved to entry 0; the extremes of a palette; EGA colour codes.
#include "display/colour_map.h"
#include "display/display_state.h"
#include "display/palette.h"
#include "display/picture_info.h"
#include "platform/machine.h"
#include "run/reset_program.h"
#include "shell/dos_calls.h"
#include "shell/format.h"
#include "shell/options.h"
#include "truecolour/palette_map.h"
#include "truecolour/quantize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr int16_t format_bmp = 11;

class PaletteMap : public testing::Test {
  protected:
    void SetUp() override {
        pc::machine_start({}); // DOS and near memory for the quantizer
        reset_program();
        format_index = format_bmp;
        options.color256 = 1;
        display_state.dac = 1;
        fresh_showing = 1;
    }

    // The picture's palette: entry i = (i, 255 - i, 3 i), and its colour count.
    void picture(uint16_t colours) {
        picture_info.colours = colours;
        for (int i = 0; i < 256; ++i) {
            picture_info.palette[i * 3 + 0] = uint8_t(i);
            picture_info.palette[i * 3 + 1] = uint8_t(255 - i);
            picture_info.palette[i * 3 + 2] = uint8_t(i * 3);
        }
    }

    int16_t map(int16_t kind) {
        return map_palette(picture_info.palette, int16_t(picture_info.colours), kind);
    }

    std::array<uint8_t, 3> entry(int i) const {
        const uint8_t* p = picture_info.palette + i * 3;
        return {p[0], p[1], p[2]};
    }
};

using rgb = std::array<uint8_t, 3>;

TEST_F(PaletteMap, OwnColoursIn256Colours) {
    picture(256);
    pixel_map[9] = 0; // a fresh mapping starts from the identity
    EXPECT_EQ(map(1), 256);
    EXPECT_EQ(entry(200), (rgb{200, 55, 88}));
    EXPECT_EQ(pixel_map[9], 9);
    EXPECT_EQ(0, std::memcmp(pixel_map_copy, pixel_map, 256));
    EXPECT_EQ(made_up_palette, 0);
}

TEST_F(PaletteMap, GifUsesOnlyItsColourCount) {
    format_index = format_gif;
    picture(10);
    EXPECT_EQ(map(1), 10);
    options.color256 = 0;
    picture(4);
    EXPECT_EQ(map(0), 16); // the standard EGA palette, of which 4 entries are copied
    EXPECT_EQ(entry(3), (rgb{0, 170, 170}));
    EXPECT_EQ(entry(4), (rgb{4, 251, 12}));
}

TEST_F(PaletteMap, SixteenColoursKeepTheirColoursAndGetEgaValues) {
    options.color256 = 0;
    display_state.dac = 0; // the EGA 640 x 350 mode
    picture(16);
    const uint8_t colours[] = {255, 255, 255, 128, 0, 0, 100, 0, 0, 0, 200, 70};
    std::memcpy(picture_info.palette, colours, sizeof colours);
    EXPECT_EQ(map(1), 16);
    EXPECT_EQ(ega_registers[0], 0x3F);
    EXPECT_EQ(ega_registers[1], 0x04);
    EXPECT_EQ(ega_registers[2], 0x20);
    EXPECT_EQ(ega_registers[3], 0x1A);
    EXPECT_EQ(entry(1), (rgb{128, 0, 0}));
    EXPECT_EQ(entry(15), (rgb{15, 240, 45}));
}

// 32 colours in 16 pairs, each pair one 15-bit colour: (k AND 3) x 64, (k / 4) x 64, 128, and
// the same plus 3.
void paired_colours(uint8_t* palette) {
    for (int i = 0; i < 32; ++i) {
        int k = i / 2, plus = i % 2 ? 3 : 0;
        palette[i * 3 + 0] = uint8_t((k & 3) * 64 + plus);
        palette[i * 3 + 1] = uint8_t((k / 4) * 64 + plus);
        palette[i * 3 + 2] = uint8_t(128 + plus);
    }
}

TEST_F(PaletteMap, MoreThan16ColoursReducedFor16ColourModes) {
    options.color256 = 0;
    display_state.dac = 0;
    picture(32);
    paired_colours(picture_info.palette);
    uint8_t colours[96];
    std::memcpy(colours, picture_info.palette, sizeof colours);
    EXPECT_EQ(map(1), 16);
    EXPECT_EQ(picture_info.colours, 16);
    bool used[16] = {};
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE(i);
        uint8_t p = pixel_map[i];
        ASSERT_LT(p, 16);
        EXPECT_EQ(p, pixel_map[i & ~1]); // both colours of a pair in one entry
        used[p] = true;
        for (int c = 0; c < 3; ++c) // the box colour: the low three bits cleared
            EXPECT_EQ(picture_info.palette[p * 3 + c], colours[i * 3 + c] & 0xF8);
        EXPECT_EQ(ega_registers[p], ega_value(picture_info.palette + p * 3));
    }
    EXPECT_EQ(std::count(used, used + 16, true), 16);
    EXPECT_EQ(colour_lookup, nullptr);
}

TEST_F(PaletteMap, ReductionWithoutMemoryTakesTheEgaPalette) {
    options.color256 = 0;
    picture(32);
    uint16_t hog = 0;
    ASSERT_EQ(dos_allocate(dos_largest_block(), hog), 0); // no room for the colour lookup
    EXPECT_EQ(map(1), 16);
    EXPECT_EQ(ega_registers[9], 0x39);
    EXPECT_EQ(entry(9), (rgb{85, 85, 255}));
    dos_free(hog);
}

TEST_F(PaletteMap, MergeIntoTheScreenPalette) {
    fresh_showing = 0;
    used_colours = 4;
    const uint8_t screen[] = {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 255, 0};
    std::memcpy(working_palette, screen, sizeof screen);
    picture_info.colours = 3;
    const uint8_t further[] = {250, 250, 250, 0, 0, 200, 255, 0, 0};
    std::memcpy(picture_info.palette, further, sizeof further);
    pixel_map[7] = 9;
    EXPECT_EQ(map(1), 5);
    EXPECT_EQ(pixel_map[0], 1); // near white
    EXPECT_EQ(pixel_map[1], 4); // far from all: a new entry
    EXPECT_EQ(pixel_map[2], 2); // red is there
    EXPECT_EQ(pixel_map[7], 9); // not a fresh mapping: the rest stays
    EXPECT_EQ(working_palette[4 * 3 + 2], 200);
    EXPECT_EQ(ega_registers[4], 0x09);
    EXPECT_EQ(ega_registers[1], 0x3F);

    // The same colours again add nothing.
    EXPECT_EQ(map(1), 5);
    EXPECT_EQ(pixel_map[1], 4);
}

TEST_F(PaletteMap, MergeIntoAFullPaletteTakesTheNearest) {
    options.color256 = 0;
    fresh_showing = 0;
    used_colours = 16;
    for (int i = 0; i < 16; ++i)
        std::memset(working_palette + i * 3, i * 16, 3);
    picture_info.colours = 2;
    const uint8_t further[] = {0, 0, 250, 100, 100, 100};
    std::memcpy(picture_info.palette, further, sizeof further);
    EXPECT_EQ(map(2), 16);
    EXPECT_EQ(pixel_map[1], 6); // grey 96
    EXPECT_LT(pixel_map[0], 16);
}

// A picture of 12 bits per pixel counts 4096 colours.  Drawn over the screen, neither the
// picture's palette nor the working palette is read past its 256 entries, nor `pixel_map`
// written past them (the sanitizer build sees any byte beyond).
TEST_F(PaletteMap, AColourCountPast256Merges256Colours) {
    options.keep_screen = 1;
    fresh_showing = 0;
    used_colours = 256; // as the state file gives the screen's colour count
    picture(4096);
    std::memset(working_palette, 0, 768);
    EXPECT_EQ(map(2), 256); // the used count: the 256 entries the screen holds
    for (int i = 1; i < 256; i += 51)
        EXPECT_EQ(pixel_map[i], 0) << i; // every colour onto the black of the screen
}

TEST_F(PaletteMap, ColourCubeWithoutAPalette) {
    picture(256);
    EXPECT_EQ(map(0), 216);
    EXPECT_EQ(made_up_palette, 1);
    EXPECT_EQ(entry(0), (rgb{21, 21, 21}));
    EXPECT_EQ(entry(1), (rgb{21, 21, 63}));
    EXPECT_EQ(entry(6), (rgb{21, 63, 21}));
    EXPECT_EQ(entry(36), (rgb{63, 21, 21}));
    EXPECT_EQ(entry(215), (rgb{231, 231, 231}));

    picture(16);
    EXPECT_EQ(map(0), 16);
    EXPECT_EQ(entry(5), (rgb{21, 21, 231}));
    EXPECT_EQ(entry(15), (rgb{21, 105, 147}));
}

TEST_F(PaletteMap, StandardEgaPaletteWithoutAPalette) {
    options.color256 = 0;
    picture(16);
    EXPECT_EQ(map(0), 16);
    const uint8_t values[16] = {0,    1,    2,    3,    4,    5,    6,    7,
                                0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    EXPECT_EQ(0, std::memcmp(ega_registers, values, 16));
    EXPECT_EQ(entry(1), (rgb{0, 0, 170}));
    EXPECT_EQ(entry(6), (rgb{170, 170, 0}));
    EXPECT_EQ(entry(8), (rgb{85, 85, 85}));
    EXPECT_EQ(entry(15), (rgb{255, 255, 255}));
}

TEST_F(PaletteMap, TwoColoursBlackAndWhite) {
    picture(2);
    EXPECT_EQ(map(0), 0);
    EXPECT_EQ(entry(0), (rgb{0, 0, 0}));
    EXPECT_EQ(entry(1), (rgb{255, 255, 255}));
    EXPECT_EQ(made_up_palette, 0);
}

TEST_F(PaletteMap, GifBackgroundGoesToEntry0) {
    format_index = format_gif;
    gif_background = 5;
    picture(16);
    EXPECT_EQ(map(1), 16);
    EXPECT_EQ(entry(0), (rgb{5, 250, 15}));
    EXPECT_EQ(entry(5), (rgb{0, 255, 0}));
    EXPECT_EQ(pixel_map[0], 5);
    EXPECT_EQ(pixel_map[5], 0);
    EXPECT_EQ(pixel_map_copy[5], 0);

    options.no_bg_swap = 1;
    picture(16);
    map(1);
    EXPECT_EQ(entry(0), (rgb{0, 255, 0}));
    EXPECT_EQ(pixel_map[5], 5);
}

TEST_F(PaletteMap, GifBackgroundOnTheEga) {
    format_index = format_gif;
    gif_background = 5;
    options.color256 = 0;
    display_state.dac = 0;
    picture(16);
    picture_info.palette[0] = 255; // entry 0 bright red and more
    map(1);
    // The registers went with their entries: register 0 shows the background colour (5, 250,
    // 15), now entry 0, register 5 the old entry 0; only the border goes black.
    EXPECT_EQ(ega_registers[0], ega_value(picture_info.palette));
    EXPECT_EQ(ega_registers[0], 0x12);
    EXPECT_EQ(ega_registers[16], 0);
    EXPECT_EQ(ega_registers[5], ega_value(picture_info.palette + 15));
    EXPECT_EQ(ega_registers[5], 0x36);
    EXPECT_EQ(pixel_map[0], 5);
    EXPECT_EQ(pixel_map[5], 0);

    // Without a swap (background index 0) register 0 is entry 0's colour.
    gif_background = 0;
    picture(16);
    picture_info.palette[0] = 255;
    map(1);
    EXPECT_EQ(ega_registers[0], 0x36);
}

TEST_F(PaletteMap, Extremes) {
    picture_info.colours = 6;
    const uint8_t colours[] = {10,  10,  10,  200, 0,   0,   0, 0, 0,
                               255, 255, 255, 255, 255, 255, 0, 0, 0};
    EXPECT_EQ(find_extremes(colours), 3); // farthest from entry 0, the first of two
    EXPECT_EQ(darkest_index, 2);
    EXPECT_EQ(brightest_index, 3);

    // In 16-colour modes only the first 16 entries count.
    uint8_t many[768] = {};
    many[20 * 3] = 255;
    many[3 * 3 + 1] = 100;
    picture_info.colours = 40;
    options.color256 = 0;
    EXPECT_EQ(find_extremes(many), 3);
    EXPECT_EQ(brightest_index, 3);
    EXPECT_EQ(darkest_index, 0);
}

TEST_F(PaletteMap, EgaValues) {
    struct ega_case {
        rgb colour;
        uint8_t value;
    };
    const ega_case cases[] = {
        {{255, 255, 255}, 0x3F}, {{128, 0, 0}, 0x04}, {{100, 0, 0}, 0x20}, {{63, 63, 63}, 0x00},
        {{0, 64, 0}, 0x10},      {{0, 191, 0}, 0x02}, {{0, 0, 192}, 0x09}, {{0, 0, 127}, 0x08},
    };
    for (const ega_case& c : cases)
        EXPECT_EQ(ega_value(c.colour.data()), c.value)
            << int(c.colour[0]) << " " << int(c.colour[1]) << " " << int(c.colour[2]);
}

TEST_F(PaletteMap, SwapEntriesAndTheirReferences) {
    picture(8);
    swap_entries(picture_info.palette, 2, 7);
    EXPECT_EQ(entry(2), (rgb{7, 248, 21}));
    EXPECT_EQ(entry(7), (rgb{2, 253, 6}));
    EXPECT_EQ(pixel_map[2], 7);
    EXPECT_EQ(pixel_map[7], 2);

    // A reference beyond the picture's colours is not looked for.
    picture(4);
    reset_colour_map();
    swap_entries(picture_info.palette, 1, 6);
    EXPECT_EQ(entry(1), (rgb{6, 249, 18}));
    EXPECT_EQ(pixel_map[1], 1);
    EXPECT_EQ(pixel_map[6], 6);
}

} // namespace
