/*
 * Drives the emulated video BIOS through interrupt 10h and checks what it leaves behind in the
 * card's registers and memory, the BIOS data area, the interrupt vectors and the ROM. The fixture
 * starts a machine before a test, and a test may start another to change the adapter or its mode
 * list. The helpers load registers and make the call, or read a value back through an emulated
 * address, so results are seen both as a program would see them and in the card's own state. The
 * machine and card are shared by the helpers, so calls within a test build on each other and their
 * order matters.
 */
#include "mode_block_fixture.h"

#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/vga/font.h"
#include "platform/vga/scan_out.h"
#include "platform/vga/vga.h"
#include "platform/video_bios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using pc::vga::pixel_layout;

constexpr uint16_t buffer_segment = 0x3000; // conventional memory for ES:DX / ES:DI blocks

// ES points at the buffer segment on each call, so functions taking a block at ES:DX need just the
// offset in DX. A call that needs DI has to fill its own register set, as the 1B00h test does.
pc::regs int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    pc::regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.es = buffer_segment;
    pc::int86(0x10, r);
    return r;
}

// Segment 40h is the BIOS data area, where the BIOS records the current mode, columns, rows and
// cursor state for programs.
uint8_t bda8(uint16_t offset) {
    return pc::peek8(pc::linear(0x40, offset));
}
uint16_t bda16(uint16_t offset) {
    return pc::peek16(pc::linear(0x40, offset));
}
// A cell is a word, character in the low byte and attribute in the high one, with 80 cells to a
// row. Row 24, column 79 is (1920 + 79) * 2 = 3998, the last word of the screen.
uint16_t text_cell(int row, int column) {
    return pc::peek16(pc::linear(0xB800, uint16_t((row * 80 + column) * 2)));
}
uint32_t buffer(uint16_t offset = 0) {
    return pc::linear(buffer_segment, offset);
}

class VideoBios : public ::testing::Test {
  protected:
    void SetUp() override { start("shipped", mode_fixture::shipped_mode_block()); }

    // Can be called again within a test to replace the machine. Callers pass temporaries, so the
    // block is first copied to the member, which lasts as long as the test, and the setup is
    // filled from that copy.
    void start(const char* profile, const mode_fixture::mode_block& block) {
        block_ = block;
        pc::machine_setup setup;
        setup.profile = pc::find_profile(profile);
        setup.mode_block = block_;
        pc::machine_start(setup);
    }

    mode_fixture::mode_block block_{};
};

// ---- Mode sets -------------------------------------------------------------------------------

struct expected_mode {
    const char* name;
    mode_fixture::mode_row row;
    pixel_layout layout;
};

// The lists do not state a pixel layout, so it is derived here: 256-colour modes are linear except
// 13h, which is chain 4, the 16-colour ones are planar and the high-colour ones 15-bit.
std::vector<expected_mode> shipped_mode_cases() {
    std::vector<expected_mode> cases;
    const mode_fixture::mode_lists& lists = mode_fixture::shipped_modes();
    for (const auto& m : lists.modes256)
        cases.push_back(
            {"256", m, m.bios_ax == 0x13 ? pixel_layout::chain4 : pixel_layout::linear8});
    for (const auto& m : lists.modes16)
        cases.push_back({"16", m, pixel_layout::planar4});
    for (const auto& m : lists.modes_hi)
        cases.push_back({"hi", m, pixel_layout::hi15});
    return cases;
}

TEST_F(VideoBios, EveryShippedModeGivesItsGeometry) {
    for (const expected_mode& c : shipped_mode_cases()) {
        SCOPED_TRACE(testing::Message() << c.name << " list, AX=" << std::hex << c.row.bios_ax
                                        << " BX=" << c.row.bios_bx);
        // Back to text first: if the next mode set were refused, the checks would meet the text
        // mode's geometry, not that of the case before, which may be similar.
        int10(0x0003);
        int10(c.row.bios_ax, c.row.bios_bx);
        const pc::vga::display_timing& t = pc::vga::card().timing;
        EXPECT_EQ(t.layout, c.layout);
        EXPECT_EQ(t.width, c.row.width);
        EXPECT_EQ(t.height, c.row.height);
        EXPECT_EQ(pc::vga::line_pitch(), c.row.line_bytes);
        EXPECT_EQ(pc::vga::display_start(), 0u);
        EXPECT_EQ(pc::video_bios::current_mode().ax, c.row.bios_ax);
    }
}

TEST_F(VideoBios, TextModeIs80By25WithTheFontInPlane2) {
    // Leaving a graphics mode makes the text state come from the mode set under test rather than
    // from the machine's start.
    int10(0x0013);
    int10(0x0003);
    const pc::vga::display_timing& t = pc::vga::card().timing;
    EXPECT_EQ(t.layout, pixel_layout::text);
    EXPECT_EQ(t.width, 640);
    EXPECT_EQ(t.height, 400);
    EXPECT_EQ(pc::vga::line_pitch(), 160u);
    // The data area's mode, columns, last row number, character height and CRTC port. The rows are
    // kept less one: 400 lines / 16 = 25 rows, stored as 24.
    EXPECT_EQ(bda8(0x49), 3);
    EXPECT_EQ(bda16(0x4A), 80);
    EXPECT_EQ(bda8(0x84), 24);
    EXPECT_EQ(bda16(0x85), 16);
    EXPECT_EQ(bda16(0x63), 0x3D4);
    // Plane 2 gives a glyph a slot of 32 bytes although 16 are used, while the font table is
    // packed. Row 3 of 41h is thus at 65 * 32 + 3 = 2083 in the plane and at 65 * 16 + 3 = 1043 in
    // the table.
    for (uint32_t code : {0x41u, 0xB3u, 0xDBu})
        for (uint32_t row = 0; row < 16; ++row)
            EXPECT_EQ(pc::vga::plane_byte(code * 32 + row, 2), pc::vga::font_8x16[code * 16 + row])
                << "glyph " << code << " row " << row;
    // A cleared text screen holds blanks in attribute 7, not zeros; the first and last cells stand
    // for the rest.
    EXPECT_EQ(text_cell(0, 0), 0x0720);
    EXPECT_EQ(text_cell(24, 79), 0x0720);
}

TEST_F(VideoBios, AModeSetClearsMemoryUnlessBit7KeepsIt) {
    struct case_row {
        uint16_t ax, bx;
    };
    for (case_row c : {case_row{0x12, 0}, {0x2E, 0}, {0x10F0, 0x2E}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.ax << " " << c.bx);
        int10(c.ax, c.bx);
        // A reference into the card, so the checks below see what the later mode sets did to the
        // same memory.
        pc::zeroed_bytes& vram = pc::vga::card().vram;
        vram[5] = 0x5A;
        // The last byte lies far outside the visible picture, so clearing or keeping has to cover
        // the whole memory.
        vram[vram.size() - 1] = 0xA5;
        bool hicolor = c.ax == 0x10F0;
        // The keep bit travels with the mode number: in AL for an ordinary set (12h becomes 92h),
        // but in BL for the high-colour call (2Eh becomes AEh), where AL holds the subfunction
        // F0h.
        int10(hicolor ? c.ax : uint16_t(c.ax | 0x80), hicolor ? uint16_t(c.bx | 0x80) : c.bx);
        EXPECT_EQ(vram[5], 0x5A);
        EXPECT_EQ(vram[vram.size() - 1], 0xA5);
        // Bit 7 of the data area's byte 87h records that the last mode set kept the memory.
        EXPECT_EQ(bda8(0x87) & 0x80, 0x80);
        int10(c.ax, c.bx);
        EXPECT_EQ(vram[5], 0);
        EXPECT_EQ(vram[vram.size() - 1], 0);
        EXPECT_EQ(bda8(0x87) & 0x80, 0);
    }
}

TEST_F(VideoBios, TextModeKeptWithBit7KeepsTheCells) {
    // Cell 81 is row 1, column 1 (80 + 1), which is what text_cell(1, 1) reads.
    pc::poke16(pc::linear(0xB800, 2 * 81), 0x1E41);
    int10(0x0083);
    EXPECT_EQ(text_cell(1, 1), 0x1E41);
    EXPECT_EQ(int10(0x0F00).al(), 0x83); // the mode byte reports the kept memory
    int10(0x0003);
    EXPECT_EQ(text_cell(1, 1), 0x0720);
}

TEST_F(VideoBios, AnUnknownModeLeavesTheScreenAsItWas) {
    // Mode 12h and a marked byte make any effect of the refused sets visible. 55h is tried both as
    // an ordinary mode and through the high-colour call.
    int10(0x0012);
    pc::vga::card().vram[0] = 0x77;
    int10(0x0055);
    int10(0x10F0, 0x0055);
    EXPECT_EQ(pc::vga::card().timing.height, 480);
    EXPECT_EQ(bda8(0x49), 0x12);
    EXPECT_EQ(pc::vga::card().vram[0], 0x77);
    pc::regs r = int10(0x0F00);
    EXPECT_EQ(r.al(), 0x12);
    // AH returns the character columns, 640 / 8 = 80 in this graphics mode.
    EXPECT_EQ(r.ah(), 80);
}

TEST_F(VideoBios, TheDefaultColoursReachTheScreen) {
    // Mode 13h: the 256-colour default table; index 40 is full red, 4 the CGA red.
    int10(0x0013);
    // In mode 13h a byte at A0000h is a pixel, so the three pokes are the first three pixels of
    // the top line.
    pc::poke8(0xA0000, 40);
    pc::poke8(0xA0001, 4);
    pc::poke8(0xA0002, 20);
    pc::vga::screen_image image = pc::vga::scan_out();
    ASSERT_EQ(image.width, 320);
    // The 6-bit DAC levels are widened to 8 bits with their top bits repeated below: 3Fh gives
    // FFh, 2Ah gives AAh and 0Eh gives 38h.
    EXPECT_EQ(image.pixels[0], 0xFF0000u);
    EXPECT_EQ(image.pixels[1], 0xAA0000u);
    EXPECT_EQ(image.pixels[2], 0x383838u); // grey ramp entry 4: 0Eh
    // Mode 12h: the palette registers' EGA codes through the DAC; 14 is yellow.
    int10(0x0012);
    pc::zeroed_bytes& vram = pc::vga::card().vram;
    // The card's memory interleaves the planes, plane p of address a being at a * 4 + p. Bytes 1
    // to 3 are therefore planes 1 to 3 of address 0, and their bit 7 makes colour 2 + 4 + 8 = 14.
    for (int p = 1; p < 4; ++p)
        vram[size_t(p)] = 0x80; // leftmost pixel: planes 1-3
    image = pc::vga::scan_out();
    EXPECT_EQ(image.pixels[0], 0xFFFF55u);
    EXPECT_EQ(image.pixels[1], 0x000000u);
}

TEST_F(VideoBios, TextAttributesShowInTheTextColours) {
    pc::poke16(pc::linear(0xB800, 0), 0x1FDB); // full block, bright white on blue
    pc::poke16(pc::linear(0xB800, 2), 0x1E20); // blank, on blue
    pc::vga::screen_image image = pc::vga::scan_out();
    ASSERT_EQ(image.width, 640);
    EXPECT_EQ(image.pixels[640 * 8 + 3], 0xFFFFFFu);
    EXPECT_EQ(image.pixels[640 * 8 + 11], 0x0000AAu);
}

struct font_case {
    uint16_t mode;
    uint8_t height;
    uint16_t rom_offset;
    // The full count of character rows; the BIOS reports one less, both in the data area and in
    // DL.
    uint8_t rows;
};

TEST_F(VideoBios, TheGraphicsFontFollowsTheMode) {
    for (font_case c : {font_case{0x13, 8, pc::video_bios::rom_font_8x8, 25},
                        {0x12, 16, pc::video_bios::rom_font_8x16, 30},
                        {0x10, 14, pc::video_bios::rom_font_8x14, 25},
                        {0x30, 16, pc::video_bios::rom_font_8x16, 37}}) {
        SCOPED_TRACE(testing::Message() << "mode " << std::hex << c.mode);
        int10(c.mode);
        // Vector 43h is not a handler but the pointer to the graphics font, so a mode set has to
        // change it along with the height. The rows follow from both: 480 / 16 = 30 in mode 12h,
        // 350 / 14 = 25 in mode 10h.
        EXPECT_EQ(pc::get_vector(0x43), (pc::far_ptr{0xC000, c.rom_offset}));
        EXPECT_EQ(bda16(0x85), c.height);
        EXPECT_EQ(bda8(0x84), c.rows - 1);
        // BH = 1 asks for the font vector 43h points at; BH = 3 and 6 further down ask for the 8 x
        // 8 and 8 x 16 ROM fonts whatever the mode.
        pc::regs info = int10(0x1130, 0x0100);
        EXPECT_EQ(info.es, 0xC000);
        EXPECT_EQ(info.bp, c.rom_offset);
        EXPECT_EQ(info.cx, c.height);
        EXPECT_EQ(info.dl(), c.rows - 1);
    }
    // The ROM holds the fonts the pointers name.
    for (uint32_t i = 0; i < 2048; ++i)
        ASSERT_EQ(pc::peek8(pc::linear(0xC000, pc::video_bios::rom_font_8x8) + i),
                  pc::vga::font_8x8[i]);
    for (uint32_t i = 0; i < 4096; ++i)
        ASSERT_EQ(pc::peek8(pc::linear(0xC000, pc::video_bios::rom_font_8x16) + i),
                  pc::vga::font_8x16[i]);
    // 8 x 14: each glyph is the 8 x 16 glyph without its first and last row.
    for (uint32_t row = 0; row < 14; ++row)
        EXPECT_EQ(pc::peek8(pc::linear(0xC000, pc::video_bios::rom_font_8x14) + 'g' * 14 + row),
                  pc::vga::font_8x16['g' * 16 + row + 1]);
    pc::regs eight = int10(0x1130, 0x0300);
    EXPECT_EQ(eight.bp, pc::video_bios::rom_font_8x8);
    pc::regs sixteen = int10(0x1130, 0x0600);
    EXPECT_EQ(sixteen.bp, pc::video_bios::rom_font_8x16);
    // Vector 1Fh serves the characters from 128 up, so it points 128 * 8 = 1024 bytes into the 8 x
    // 8 font.
    EXPECT_EQ(pc::get_vector(0x1F),
              (pc::far_ptr{0xC000, uint16_t(pc::video_bios::rom_font_8x8 + 1024)}));
}

// ---- Palette and DAC -------------------------------------------------------------------------

TEST_F(VideoBios, DacBlocksRoundTripThroughTheCard) {
    int10(0x0013);
    std::vector<uint8_t> colours(768);
    // A DAC component has 6 bits; the mask keeps the values within what can be read back
    // unchanged.
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = uint8_t((i * 7 + 3) & 0x3F);
    pc::write_block(buffer(), colours.data(), colours.size());
    int10(0x1012, 0, 256, 0);
    for (size_t i = 0; i < colours.size(); ++i)
        ASSERT_EQ(pc::vga::card().dac[i], colours[i]);
    // Wiped so that the comparison cannot succeed on the colours written to the buffer earlier.
    pc::fill_block(buffer(), 0, 768);
    int10(0x1017, 0, 256, 0);
    std::vector<uint8_t> back(768);
    pc::read_block(buffer(), back.data(), back.size());
    EXPECT_EQ(back, colours);

    // A part block from BX, and the single register functions.
    const uint8_t part[6] = {1, 2, 3, 4, 5, 6};
    pc::write_block(buffer(), part, sizeof part);
    int10(0x1012, 100, 2, 0);
    // Entry 100 starts at component 300, and two entries fill 300 to 305; component 306 must keep
    // its old value.
    EXPECT_EQ(pc::vga::card().dac[300], 1);
    EXPECT_EQ(pc::vga::card().dac[305], 6);
    EXPECT_EQ(pc::vga::card().dac[306], colours[306]);
    // A block past entry 255 goes on at entry 0, as the DAC's address register does, both ways.
    int10(0x1012, 255, 2, 0);
    // Entry 255 occupies components 765 to 767 and takes 1, 2, 3; the second entry, 4, 5, 6, lands
    // in components 0 to 2.
    EXPECT_EQ(pc::vga::card().dac[765], 1);
    EXPECT_EQ(pc::vga::card().dac[0], 4);
    EXPECT_EQ(pc::vga::card().dac[2], 6);
    pc::fill_block(buffer(), 0, 6);
    int10(0x1017, 255, 2, 0);
    uint8_t wrapped[6];
    pc::read_block(buffer(), wrapped, sizeof wrapped);
    EXPECT_TRUE(std::equal(wrapped, wrapped + 6, part));
    int10(0x1010, 7, 0x2A15, 0x3F00); // DH red, CH green, CL blue
    pc::regs one = int10(0x1015, 7);
    EXPECT_EQ(one.dh(), 0x3F);
    EXPECT_EQ(one.ch(), 0x2A);
    EXPECT_EQ(one.cl(), 0x15);
}

TEST_F(VideoBios, PaletteRegistersAreSetAndReadThroughTheAttributeController) {
    int10(0x0012);
    // Sixteen palette registers followed by the overscan colour. The values fall by 3 from 3Fh to
    // 0Fh, so they are all different and fit 6 bits.
    uint8_t values[17];
    for (uint8_t i = 0; i < 17; ++i)
        values[i] = uint8_t(0x3F - i * 3);
    pc::write_block(buffer(), values, sizeof values);
    int10(0x1002, 0, 0, 0);
    const pc::vga::card_state& card = pc::vga::card();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(card.attr[size_t(i)], values[i]) << i;
    EXPECT_EQ(card.attr[0x11], values[16]);
    // While bit 5 of the attribute index is clear the palette is cut off from the display, so the
    // BIOS has to set it again after loading registers.
    EXPECT_TRUE(card.attr_index & 0x20) << "the palette drives the screen again";

    int10(0x1000, 0x2405); // register 5 = 24h
    EXPECT_EQ(int10(0x1007, 0x0005).bh(), 0x24);
    int10(0x1001, 0x0900);
    EXPECT_EQ(int10(0x1008).bh(), 0x09);
    pc::fill_block(buffer(0x100), 0, 17);
    // Reads all 17 values to offset 100h: register 5 is then at 105h and the overscan at 110h,
    // both showing the single-register changes made above.
    int10(0x1009, 0, 0, 0x100);
    EXPECT_EQ(pc::peek8(buffer(0x105)), 0x24);
    EXPECT_EQ(pc::peek8(buffer(0x100)), values[0]);
    EXPECT_EQ(pc::peek8(buffer(0x110)), 0x09);

    int10(0x1003, 0x0000); // intensity instead of blinking
    EXPECT_EQ(card.attr[0x10] & 0x08, 0);
    int10(0x1003, 0x0001);
    EXPECT_EQ(card.attr[0x10] & 0x08, 0x08);
}

// ---- Adapter information on the three adapters ------------------------------------------------

struct adapter_case {
    const char* profile;
    bool answers_1b;
    bool answers_12;
    bool has_12h_mode;
};

TEST_F(VideoBios, AdapterInformationAnswersAsEachAdapterDoes) {
    for (adapter_case c : {adapter_case{"shipped", true, true, true},
                           {"ega", false, true, false},
                           {"cga", false, false, false}}) {
        SCOPED_TRACE(c.profile);
        start(c.profile, mode_fixture::shipped_mode_block());
        // Filled by hand because this function takes its block at ES:DI, which int10 does not set.
        pc::regs r;
        r.ax = 0x1B00;
        r.bx = 0;
        r.es = buffer_segment;
        r.di = 0x40;
        pc::int86(0x10, r);
        EXPECT_EQ(r.al() == 0x1B, c.answers_1b);
        if (c.answers_1b) {
            // The block opens with a far pointer to the table of supported features, offset word
            // first and segment second, hence the two reads in reverse.
            pc::far_ptr table{pc::peek16(buffer(0x42)), pc::peek16(buffer(0x40))};
            // Byte 2 of that table covers modes 10h to 17h, one bit each, so 12h is bit 2 and 13h
            // is bit 3.
            uint8_t modes = pc::peek8(pc::linear(table.segment, table.offset) + 2);
            EXPECT_TRUE(modes & 0x04) << "mode 12h";
            EXPECT_TRUE(modes & 0x08) << "mode 13h";
            EXPECT_EQ(pc::peek8(buffer(0x44)), 0x03); // current mode
            EXPECT_EQ(pc::peek16(buffer(0x45)), 80);  // columns
            EXPECT_EQ(pc::peek8(buffer(0x62)), 25);   // rows
        }
        // BL = 10h selects the subfunction. BH starts as FFh so that the answer 0 for colour
        // differs from a register left alone.
        pc::regs ega = int10(0x1200, 0xFF10);
        if (c.answers_12) {
            EXPECT_EQ(ega.bh(), 0x00); // colour
            EXPECT_EQ(ega.bl(), 0x03); // 256 KB
        } else {
            EXPECT_EQ(ega.bl(), 0x10) << "BL comes back unchanged";
        }
        int10(0x0012);
        // A mode the adapter lacks is ignored, and the text mode 3 from the machine's start stays
        // recorded.
        EXPECT_EQ(bda8(0x49), c.has_12h_mode ? 0x12 : 0x03);
    }
}

TEST_F(VideoBios, AnEgaSetsIts350LineModeButHasNoDacFunctions) {
    start("ega", mode_fixture::shipped_mode_block());
    int10(0x0010);
    EXPECT_EQ(pc::vga::card().timing.layout, pixel_layout::planar4);
    EXPECT_EQ(pc::vga::card().timing.height, 350);
    uint8_t before = pc::vga::card().dac[3 * 9];
    int10(0x1010, 9, 0x1111, 0x1100);
    EXPECT_EQ(pc::vga::card().dac[3 * 9], before);
    EXPECT_EQ(int10(0x1A00).al(), 0x00);
    // An EGA has no mode 13h, so the 350-line mode set above remains current.
    int10(0x0013);
    EXPECT_EQ(bda8(0x49), 0x10);
}

TEST_F(VideoBios, DisplayCombinationNamesAVgaWithColourDisplay) {
    pc::regs r = int10(0x1A00);
    EXPECT_EQ(r.al(), 0x1A);
    EXPECT_EQ(r.bl(), 0x08);
}

TEST_F(VideoBios, TheHicolorDacReportsItselfOnTheShippedBoardOnly) {
    pc::regs r = int10(0x10F1);
    EXPECT_EQ(r.al(), 0x10);
    EXPECT_EQ(r.bl(), 0x01);
    start("vesa", {});
    // An unsupported call hands AX back as it was passed, which is how a program can tell that
    // this board has no such DAC.
    EXPECT_EQ(int10(0x10F1).ax, 0x10F1);
}

// ---- ROM ---------------------------------------------------------------------------------------

TEST_F(VideoBios, TheRomCarriesTheAtiPortOnAtiBoards) {
    EXPECT_EQ(pc::peek8(0xC0000), 0x55);
    EXPECT_EQ(pc::peek8(0xC0001), 0xAA);
    // The default board must not carry the ATI port number at offset 10h of the ROM, or a program
    // looking there would take it for an ATI one.
    EXPECT_NE(pc::peek16(0xC0010), 0x01CE);
    for (const char* chipset : {"ATIOLD", "ATINEW"}) {
        mode_fixture::mode_lists lists;
        lists.modes256.push_back({1, 1, 0x0062, 0, 640, 480, 256, 640, 0, 1, 0});
        start("shipped", mode_fixture::build_mode_block("ATI VGA Wonder", chipset, 8, lists));
        EXPECT_EQ(pc::peek16(0xC0010), 0x01CE) << chipset;
        // The ATI boards count 8-byte units in the offset register.
        int10(0x0062);
        EXPECT_EQ(pc::vga::card().crtc[0x13], 640 / 16);
        EXPECT_EQ(pc::vga::line_pitch(), 640u);
    }
}

TEST_F(VideoBios, AConfiguredBoardSetsItsOwnModes) {
    mode_fixture::mode_lists lists;
    lists.modes256.push_back({1, 1, 0x005C, 0, 800, 600, 256, 800, 0, 1, 0});
    // Two pixels to a byte make 800 / 2 = 400 bytes a line, the pitch checked below.
    lists.modes16.push_back({0, 1, 0x005B, 0, 800, 600, 16, 400, 0, 1, 0}); // packed
    // Three bytes a pixel: 640 * 3 = 1920 bytes a line.
    lists.modes_hi.push_back({4, 1, 0x0071, 0, 640, 480, 321, 1920, 0, 1, 0});
    start("shipped", mode_fixture::build_mode_block("Some board", "OAK", 16, lists));
    int10(0x005B);
    EXPECT_EQ(pc::vga::card().timing.layout, pixel_layout::packed4);
    EXPECT_EQ(pc::vga::line_pitch(), 400u);
    int10(0x0071);
    EXPECT_EQ(pc::vga::card().timing.layout, pixel_layout::rgb24);
    EXPECT_TRUE(pc::vga::card().timing.red_first);
    EXPECT_EQ(pc::vga::line_pitch(), 1920u);
    int10(0x005C);
    EXPECT_EQ(pc::vga::card().timing.layout, pixel_layout::linear8);
    EXPECT_EQ(pc::vga::card().timing.width, 800);
    // This board has no HiColor call.
    int10(0x10F0, 0x002E);
    EXPECT_EQ(pc::vga::card().timing.width, 800);
}

// ---- Cursor and characters -------------------------------------------------------------------

TEST_F(VideoBios, TheCursorMovesAndHides) {
    int10(0x0200, 0, 0, 0x0C22); // row 12, column 34
    pc::regs r = int10(0x0300);
    EXPECT_EQ(r.dh(), 12);
    EXPECT_EQ(r.dl(), 34);
    const pc::vga::card_state& card = pc::vga::card();
    // The CRTC holds the cursor as a cell number split over two registers: 12 * 80 + 34 = 994, or
    // 3E2h, is 03h in 0Eh and E2h in 0Fh.
    EXPECT_EQ(card.crtc[0x0E] << 8 | card.crtc[0x0F], 12 * 80 + 34);
    int10(0x0100, 0, 0x2607);
    // The shape is reported as it was set, hiding bit included, so a program can save and restore
    // it.
    EXPECT_EQ(int10(0x0300).cx, 0x2607);
    EXPECT_TRUE(card.crtc[0x0A] & 0x20) << "bit 5 of the start line hides the cursor";
    int10(0x0100, 0, 0x0607);
    EXPECT_FALSE(card.crtc[0x0A] & 0x20);
}

TEST_F(VideoBios, CharactersWithAttributesAreWrittenAndReadBack) {
    // The menu's clear: cursor home, 2000 blanks in the attribute.
    int10(0x0200, 0, 0, 0);
    int10(0x0920, 0x001E, 2000);
    EXPECT_EQ(text_cell(0, 0), 0x1E20);
    EXPECT_EQ(text_cell(24, 79), 0x1E20);
    // Byte 4000 is the first one after 80 * 25 cells. It still holds the mode set's blank, so a
    // count of 2000 stopped exactly at the end.
    EXPECT_EQ(pc::peek16(pc::linear(0xB800, 4000)), 0x0720) << "nothing past the screen";
    // A bar: read the attribute at the cursor, write characters in another.
    int10(0x0200, 0, 0, 0x0305);
    int10(0x0941, 0x0071, 3);
    // Writing characters leaves the cursor where it was, so this reads column 5, the first of the
    // three cells at columns 5 to 7.
    pc::regs r = int10(0x0800);
    EXPECT_EQ(r.al(), 'A');
    EXPECT_EQ(r.ah(), 0x71);
    EXPECT_EQ(text_cell(3, 7), 0x7141);
    EXPECT_EQ(text_cell(3, 8), 0x1E20);
    int10(0x0A42, 0, 2); // characters only
    // Function 0Ah changes the character and keeps the cell's attribute 71h; column 7 lies past
    // its count of 2.
    EXPECT_EQ(text_cell(3, 5), 0x7142);
    EXPECT_EQ(text_cell(3, 7), 0x7141);
}

TEST_F(VideoBios, TheTeletypeWritesMovesAndScrolls) {
    // Carriage return, line feed, backspace and bell act without filling a cell. D therefore
    // replaces C at row 1, column 0, and the cursor ends at column 1.
    for (char ch : std::string("AB\r\nC\bD\a"))
        int10(uint16_t(0x0E00 | uint8_t(ch)));
    EXPECT_EQ(text_cell(0, 0), 0x0741);
    EXPECT_EQ(text_cell(0, 1), 0x0742);
    EXPECT_EQ(text_cell(1, 0), 0x0744); // C, backspace, D
    pc::regs at = int10(0x0300);
    EXPECT_EQ(at.dh(), 1);
    EXPECT_EQ(at.dl(), 1);

    // The end of a line wraps; below the last row the screen moves up.
    int10(0x0200, 0, 0, 0x184F); // row 24, column 79
    // A distinct attribute in the last cell shows that the teletype in text mode changes the
    // character alone: X comes out as 1E58h.
    pc::poke16(pc::linear(0xB800, 24 * 160 + 158), 0x1E20);
    int10(0x0E58); // X in the last cell, then the line feed of the wrap
    EXPECT_EQ(text_cell(23, 79), 0x1E58);
    // The row scrolled in is blank in attribute 7, not in the 1Eh of the cell just written.
    EXPECT_EQ(text_cell(24, 79), 0x0720);
    EXPECT_EQ(text_cell(0, 0), 0x0744) << "row 1 moved to row 0";
    at = int10(0x0300);
    EXPECT_EQ(at.dh(), 24);
    EXPECT_EQ(at.dl(), 0);
    // A line feed on the last row scrolls again, which takes X from row 23 to row 22.
    int10(0x0E0A);
    EXPECT_EQ(text_cell(22, 79), 0x1E58);
}

TEST_F(VideoBios, WindowsScrollUpAndDownWithinTheirColumns) {
    // Rows 0 to 4 are filled with the letters a to e, so a cell's letter tells which row it came
    // from.
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 10; ++column)
            pc::poke16(pc::linear(0xB800, uint16_t((row * 80 + column) * 2)),
                       uint16_t(0x0700 | ('a' + row)));
    int10(0x0602, 0x1700, 0x0002, 0x0405); // rows 0-4, columns 2-5, up 2
    // Two rows up, row 0 holds the c of row 2 and row 2 the e of row 4; rows 3 and 4 are blanked
    // in the attribute from BH, 17h.
    EXPECT_EQ(text_cell(0, 2), 0x0763);
    EXPECT_EQ(text_cell(2, 5), 0x0765);
    EXPECT_EQ(text_cell(3, 2), 0x1720);
    EXPECT_EQ(text_cell(0, 1), 0x0761) << "outside the window";
    EXPECT_EQ(text_cell(0, 6), 0x0761);
    int10(0x0701, 0x7000, 0x0000, 0x0101); // rows 0-1, columns 0-1, down 1
    // Scrolling down copies the a of row 0 to row 1 and blanks row 0. These columns lie left of
    // the first window, so they still held their letters.
    EXPECT_EQ(text_cell(1, 0), 0x0761);
    EXPECT_EQ(text_cell(0, 0), 0x7020);
    int10(0x0600, 0x4F00, 0x0000, 0x184F); // AL 0: the whole screen blank
    EXPECT_EQ(text_cell(3, 3), 0x4F20);
}

TEST_F(VideoBios, GraphicsModesDrawCharactersWithTheModeFont) {
    int10(0x0012);
    int10(0x0200, 0, 0, 0x0102); // row 1, column 2
    int10(0x0941, 0x000C, 1);    // A in colour 12: planes 2 and 3
    const pc::zeroed_bytes& vram = pc::vga::card().vram;
    for (uint32_t row = 0; row < 16; ++row) {
        uint32_t plane_address = (16 + row) * 80 + 2;
        uint8_t glyph = pc::vga::font_8x16['A' * 16 + row];
        EXPECT_EQ(vram[plane_address * 4 + 0], 0) << row;
        EXPECT_EQ(vram[plane_address * 4 + 2], glyph) << row;
        EXPECT_EQ(vram[plane_address * 4 + 3], glyph) << row;
    }
    // Bit 7 exclusive-ors: drawing the same glyph again takes it away.
    int10(0x0941, 0x008C, 1);
    EXPECT_EQ(vram[((16 + 4) * 80 + 2) * 4 + 2], 0);

    // The cursor was left at row 1, column 2; the teletype below starts at 0,0 because the mode
    // set brings it home.
    int10(0x0013);
    int10(0x0E41, 0x0005); // teletype at 0,0 in colour 5, 8 x 8 font
    for (uint32_t row = 0; row < 8; ++row)
        for (uint32_t x = 0; x < 8; ++x) {
            // Bit 7 of a glyph row is its leftmost pixel, so the mask moves right as x grows.
            bool on = pc::vga::font_8x8['A' * 8 + row] & (0x80 >> x);
            EXPECT_EQ(vram[row * 320 + x], on ? 5 : 0) << row << "," << x;
        }
    EXPECT_EQ(int10(0x0300).dl(), 1);
}

TEST_F(VideoBios, GraphicsTeletypeScrollsThePixels) {
    int10(0x0013);
    int10(0x0200, 0, 0, 0x1800); // last row
    int10(0x0EDB, 0x0009);       // a full block in colour 9
    int10(0x0E0A);
    const pc::zeroed_bytes& vram = pc::vga::card().vram;
    EXPECT_EQ(vram[23 * 8 * 320 + 3], 9) << "the block moved up one character row";
    EXPECT_EQ(vram[24 * 8 * 320 + 3], 0);
}

} // namespace
