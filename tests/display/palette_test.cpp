// Loading the palette into the DAC, the packed 16-colour DAC layout and the EGA palette
// registers; the F-key adjustments at the limits of the components and the EGA level steps; the
// palette rotation in virtual time; the grey palette; the EGA colours as RGB.
#include "picture_fixture.h"

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/vga/vga.h"

#include <array>
#include <vector>

namespace {

using namespace picture_test;

constexpr uint64_t frame_us = 14286; // one frame of the 70 Hz monitor

const pc::vga::card_state& card() {
    return pc::vga::card();
}

class Palette : public PictureTest {
  protected:
    // A mode on the screen, and a picture that has colours to load.
    void switch_on(const mode_entry& e) {
        picture_info.width = e.width;
        picture_info.height = e.height;
        apply_mode(e);
        ASSERT_EQ(set_mode(e.bios_ax, e.bios_bx, e.bios_cx, e.bios_dx), 0);
        display.palette_applicable = 1;
        picture_info.load_palette = 1;
    }

    void fill_working(uint8_t (*f)(int)) {
        for (int i = 0; i < 768; ++i)
            working_palette[i] = f(i);
    }

    // Palette register i as the attribute controller holds it.
    uint8_t attribute(int i) const { return card().attr[size_t(i)]; }
};

uint8_t ramp(int i) {
    return uint8_t(i * 7 + 1);
}

TEST_F(Palette, LoadIntoTheDac) {
    switch_on(mode_block.modes256[3]);
    fill_working(ramp);
    load_palette(working_palette);
    for (int i = 0; i < 768; ++i)
        ASSERT_EQ(card().dac[size_t(i)], ramp(i) / 4) << i;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(attribute(i), i);
    EXPECT_EQ(attribute(0x11), 0); // overscan
    EXPECT_EQ(ega_loaded, 0);
}

TEST_F(Palette, Packed16ColoursAtEntryJAnd16j) {
    switch_on(mode_block.modes256[3]);
    display.packed16 = 1;
    pc::regs r;
    r.ax = 0x1000; // palette register 3 = 2Ah
    r.bx = 0x2A03;
    pc::int86(0x10, r);
    fill_working(ramp);
    load_palette(working_palette);
    for (int j = 0; j < 16; ++j)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(card().dac[size_t(j * 3 + c)], ramp(j * 3 + c) / 4);
            EXPECT_EQ(card().dac[size_t(j * 48 + c)], ramp(j * 3 + c) / 4);
        }
    EXPECT_EQ(attribute(3), 0x2A); // the palette registers are not touched
}

TEST_F(Palette, EgaRegistersWithoutTheDac) {
    switch_on(mode_block.modes16[0]); // 640 x 350, no DAC
    std::vector<uint8_t> dac(card().dac.begin(), card().dac.end());
    for (int i = 0; i < 16; ++i)
        ega_registers[i] = uint8_t(0x3F - i);
    ega_registers[16] = 0x3F;
    load_palette(working_palette);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(attribute(i), 0x3F - i);
    EXPECT_EQ(attribute(0x11), 0);
    EXPECT_EQ(ega_loaded, 1);
    EXPECT_TRUE(std::equal(dac.begin(), dac.end(), card().dac.begin()));
}

TEST_F(Palette, NothingWithoutAPaletteToLoad) {
    switch_on(mode_block.modes256[3]);
    std::vector<uint8_t> dac(card().dac.begin(), card().dac.end());
    fill_working(ramp);
    display.palette_applicable = 0; // a hi-colour mode
    load_palette(working_palette);
    display.palette_applicable = 1;
    picture_info.load_palette = 0;
    load_palette(working_palette);
    EXPECT_TRUE(std::equal(dac.begin(), dac.end(), card().dac.begin()));
}

struct adjust_case {
    uint8_t scan;
    std::array<uint8_t, 3> before, after;
};

TEST_F(Palette, AdjustmentsIn256Colours) {
    const adjust_case cases[] = {
        {0x3C, {251, 0, 0}, {255, 0, 0}},       // F2: red + 4
        {0x3C, {252, 9, 9}, {252, 9, 9}},       // F2: not at 252
        {0x3B, {4, 9, 9}, {0, 9, 9}},           // F1: red - 4
        {0x3B, {3, 9, 9}, {3, 9, 9}},           // F1: not at 3
        {0x3D, {10, 4, 251}, {10, 0, 251}},     // F3: green
        {0x3E, {10, 251, 251}, {10, 255, 251}}, // F4
        {0x3F, {10, 4, 4}, {10, 4, 0}},         // F5: blue
        {0x40, {10, 4, 251}, {10, 4, 255}},     // F6
        {0x41, {10, 128, 255}, {14, 128, 252}}, // F7: towards 128
        {0x42, {200, 240, 15}, {203, 240, 15}}, // F8: away from 128, 15 < c < 240
        {0x42, {16, 239, 128}, {13, 243, 128}}, // F8
        {0x43, {3, 4, 100}, {3, 0, 96}},        // F9: darker
        {0x44, {252, 251, 0}, {252, 255, 4}},   // F10: brighter
    };
    switch_on(mode_block.modes256[3]);
    for (const adjust_case& c : cases) {
        SCOPED_TRACE(int(c.scan));
        for (int i = 0; i < 256; ++i)
            std::memcpy(working_palette + i * 3, c.before.data(), 3);
        adjust_palette(c.scan);
        for (int i : {0, 255})
            EXPECT_EQ(0, std::memcmp(working_palette + i * 3, c.after.data(), 3));
        EXPECT_EQ(card().dac[765], c.after[0] / 4); // loaded
        EXPECT_EQ(card().dac[767], c.after[2] / 4);
    }
}

TEST_F(Palette, EgaLevelsIn16Colours) {
    switch_on(mode_block.modes16[0]);
    const uint8_t start[16] = {0x24, 0x04, 0x20, 0x00, 0x12, 0x09, 0x3F, 0x1B};
    struct step {
        uint8_t scan;
        uint8_t after[7];
    };
    const step steps[] = {
        {0x3C, {0x24, 0x24, 0x04, 0x20, 0x32, 0x29, 0x3F}}, // F2: red up, 24h stays
        {0x3B, {0x04, 0x20, 0x00, 0x00, 0x12, 0x09, 0x1F}}, // F1: red down, 24h -> 04h
        {0x3D, {0x24, 0x04, 0x20, 0x00, 0x02, 0x09, 0x2F}}, // F3: green down
        {0x3E, {0x34, 0x14, 0x30, 0x10, 0x12, 0x19, 0x3F}}, // F4: green up
        {0x3F, {0x24, 0x04, 0x20, 0x00, 0x12, 0x01, 0x37}}, // F5: blue down
        {0x40, {0x2C, 0x0C, 0x28, 0x08, 0x1A, 0x09, 0x3F}}, // F6: blue up
        {0x41, {0x24, 0x04, 0x20, 0x00, 0x12, 0x09, 0x3F}}, // F7-F10: nothing
        {0x44, {0x24, 0x04, 0x20, 0x00, 0x12, 0x09, 0x3F}},
    };
    options.color256 = 0;
    for (const step& s : steps) {
        SCOPED_TRACE(int(s.scan));
        std::memcpy(ega_registers, start, 16);
        adjust_palette(s.scan);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(ega_registers[i], s.after[i]) << i;
        EXPECT_EQ(attribute(1), s.after[1]); // loaded into the palette registers
    }
}

TEST_F(Palette, Auto16AdjustsTheEgaValues) {
    switch_on(mode_block.modes16[1]);
    display.auto16 = 1;
    fill_working(ramp);
    ega_registers[0] = 0x24;
    adjust_palette(0x3B);
    EXPECT_EQ(ega_registers[0], 0x04);
    EXPECT_EQ(working_palette[0], ramp(0));
}

// ---- the rotation ---------------------------------------------------------------------------

// Eight picture colours (multiples of 4), the rest of the working palette grey.
void rotation_colours() {
    picture_info.colours = 8;
    for (int i = 0; i < 768; ++i)
        working_palette[i] = uint8_t(i < 24 ? 40 + i * 4 : 100);
}

TEST_F(Palette, RotationEndedByEscStaysOnTheScreen) {
    switch_on(mode_block.modes256[3]);
    rotation_colours();
    pc::keyboard::push(27, 0x01);
    EXPECT_EQ(animate_palette(0, 1), 10);
    // One step: entry 0 black, entry i shows colour i + 1.
    EXPECT_EQ(card().dac[0], 0);
    EXPECT_EQ(card().dac[1], 0);
    EXPECT_EQ(card().dac[2], 0);
    for (int i = 1; i < 7; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(card().dac[size_t(i * 3 + c)], working_palette[(i + 1) * 3 + c] / 4);
    EXPECT_EQ(working_palette[3], 52); // the working palette is unchanged
}

TEST_F(Palette, RotationEnterMakesTheWindowTheWorkingPalette) {
    switch_on(mode_block.modes256[3]);
    rotation_colours();
    std::vector<uint8_t> colours(working_palette, working_palette + 24);
    int turns = 0;
    pc::set_idle_handler([&](pc::wait_kind) {
        if (++turns == 3) pc::keyboard::push(13, 0x1C);
    });
    EXPECT_EQ(animate_palette(0, 1), 0);
    EXPECT_EQ(turns, 3);
    // Three steps: the window starts at colour 3.
    EXPECT_EQ(working_palette[0], 0);
    EXPECT_EQ(working_palette[1], 0);
    EXPECT_EQ(working_palette[2], 0);
    for (int i = 1; i < 5; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(working_palette[i * 3 + c], colours[size_t((i + 3) * 3 + c)]);
    // The screen keeps the window, entry 0 black.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(card().dac[size_t(i)], working_palette[i] / 4);
}

TEST_F(Palette, RotationUntilTheTimeLimit) {
    switch_on(mode_block.modes256[3]);
    rotation_colours();
    size_t heap = pc::near_heap_available();
    uint64_t start = pc::clock_microseconds();
    EXPECT_EQ(animate_palette(1, 2), 0);
    uint64_t elapsed = pc::clock_microseconds() - start;
    EXPECT_GT(elapsed, 1000000u);
    EXPECT_LT(elapsed, 1200000u);
    EXPECT_EQ(pc::near_heap_available(), heap); // the rotation buffer is freed
}

TEST_F(Palette, RotationSpeedKeys) {
    switch_on(mode_block.modes256[3]);
    rotation_colours();
    std::vector<uint64_t> turns;
    pc::set_idle_handler([&](pc::wait_kind) {
        turns.push_back(pc::clock_microseconds());
        if (turns.size() == 3) pc::keyboard::push(0, 0x48); // Up: one retrace less
        if (turns.size() == 4) pc::keyboard::push(0, 0x49); // PgUp: not below 1
        if (turns.size() == 6) pc::keyboard::push(27, 0x01);
    });
    pc::keyboard::push(0, 0x51); // PgDn: ten retraces more
    EXPECT_EQ(animate_palette(0, 1), 10);
    ASSERT_EQ(turns.size(), 6u);
    auto frames = [&](size_t i) { return double(turns[i + 1] - turns[i]) / frame_us; };
    // A key read after a step sets the retraces of the next one.
    EXPECT_LT(frames(0), 1.1);
    EXPECT_NEAR(frames(1), 11.0, 0.1); // 1 + 10 after PgDn
    EXPECT_NEAR(frames(2), 11.0, 0.1);
    EXPECT_NEAR(frames(3), 10.0, 0.1); // one less after Up
    EXPECT_NEAR(frames(4), 1.0, 0.1);  // PgUp stops at 1
}

TEST_F(Palette, RotationOfTheEgaRegisters) {
    switch_on(mode_block.modes16[0]);
    for (int i = 0; i < 16; ++i)
        ega_registers[i] = uint8_t(0x30 + i);
    pc::keyboard::push(27, 0x01);
    EXPECT_EQ(animate_palette(0, 1), 10);
    EXPECT_EQ(attribute(0), 0);
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ(attribute(i), 0x30 + i - 1) << i;
    EXPECT_EQ(attribute(0x11), 0);
    EXPECT_EQ(ega_loaded, 1);
}

TEST_F(Palette, RotationWithoutMemory) {
    switch_on(mode_block.modes256[3]);
    std::vector<void*> fillers;
    while (void* block = pc::near_alloc(1024))
        fillers.push_back(block);
    EXPECT_EQ(animate_palette(0, 1), -5);
    for (void* block : fillers)
        pc::near_free(block);
}

// ---- grey levels and EGA colours -------------------------------------------------------------

TEST_F(Palette, GreyLevelsOfA256ColourPicture) {
    switch_on(mode_block.modes256[3]);
    picture_info.colours = 4;
    const uint8_t colours[] = {255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0};
    std::memcpy(working_palette, colours, sizeof colours);
    grey_palette();
    EXPECT_EQ(pixel_map[0], 0);
    EXPECT_EQ(pixel_map[1], 1);
    EXPECT_EQ(pixel_map[2], 2);
    EXPECT_EQ(pixel_map[3], 1); // the same level as colour 1
    const uint8_t greys[] = {252, 252, 252, 0, 0, 0, 144, 144, 144};
    EXPECT_EQ(0, std::memcmp(working_palette, greys, sizeof greys));
    EXPECT_EQ(picture_info.colours, 64);
    EXPECT_EQ(card().dac[6], 36);
}

TEST_F(Palette, GreyLevelsRedrawThePictureOnTheScreen) {
    // A 300 x 3 picture at (10, 101) of a 640 x 480 screen: row 102 crosses into bank 1.
    switch_on(mode_block.modes256[3]);
    display_state.left = 10;
    display_state.top = 101;
    display_state.shown_w = 300;
    display_state.rows_held = display_state.shown_h = 3;
    display.double_size = 1; // the picture on the screen is what is rewritten, not doubled again
    picture_info.colours = 4;
    const uint8_t colours[] = {255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0};
    std::memcpy(working_palette, colours, sizeof colours);
    const pc::zeroed_bytes& vram = pc::vga::card().vram;
    auto at = [](uint32_t x, uint32_t y) { return y * 640 + x; };
    for (uint32_t y = 100; y < 105; ++y)
        for (uint32_t x = 0; x < 320; ++x)
            pc::vga::card().vram[at(x, y)] = uint8_t(x % 4);
    grey_palette();
    const uint8_t grey_of[4] = {0, 1, 2, 1};
    for (uint32_t y = 100; y < 105; ++y)
        for (uint32_t x = 0; x < 320; ++x) {
            bool inside = y >= 101 && y < 104 && x >= 10 && x < 310;
            ASSERT_EQ(vram[at(x, y)], inside ? grey_of[x % 4] : x % 4) << x << "," << y;
        }
    EXPECT_EQ(display.double_size, 1);
}

TEST_F(Palette, GreyLevelsOnlyIn256ColourModes) {
    switch_on(mode_block.modes16[1]);
    picture_info.colours = 2;
    std::memset(working_palette, 200, 6);
    pixel_map[1] = 9;
    grey_palette();
    EXPECT_EQ(working_palette[0], 200);
    EXPECT_EQ(pixel_map[1], 9);
    EXPECT_EQ(picture_info.colours, 2);
}

TEST_F(Palette, EgaValuesAsRgb) {
    const uint8_t values[16] = {0x00, 0x3F, 0x04, 0x20, 0x24, 0x12, 0x09, 0x07};
    const uint8_t rgb[] = {0,   0, 0, 255, 255, 255, 170, 0, 0,   85,  0,   0,
                           255, 0, 0, 0,   255, 0,   0,   0, 255, 170, 170, 170};
    std::memcpy(ega_registers, values, 16);
    uint8_t out[48];
    ega_rgb(out);
    EXPECT_EQ(0, std::memcmp(out, rgb, sizeof rgb));
}

} // namespace
