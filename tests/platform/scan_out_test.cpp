/*
 * Programs the emulated VGA through its ports and its CPU window, then checks single pixels of the
 * image that pc::vga::scan_out builds from registers and video memory. The mode helpers write the
 * registers and finish with set_timing, which supplies the pixel layout and screen size. Since
 * attribute writes leave the palette address source clear, a test that makes one has to write 20h
 * to port 3C0h again before its colours show. The last test covers an adapter whose frame replaces
 * the VGA's screen while it is open.
 */
#include "platform/adapter_8514.h"
#include "platform/clock.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/svga/chipset.h"
#include "platform/vga/font.h"
#include "platform/vga/scan_out.h"
#include "platform/vga/vga.h"

#include "vga_ports.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t card_memory = 1024 * 1024;
constexpr uint32_t a000 = 0xA0000;

using namespace vga_ports;

// The palette registers of the 16-colour modes: the EGA colour codes, and DAC entries with the
// colours those codes stand for (bit 0/3 blue, 1/4 green, 2/5 red at two thirds / one third).
constexpr uint8_t ega_palette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                     0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// Colours pass through two tables: a palette register turns the colour number into a 6-bit code,
// and the code picks a DAC entry. Colour 6 has code 14h, whose bits 2 and 4 give red 42 and green
// 21, which the screen shows as AA5500h.
void load_ega_palette() {
    for (uint8_t i = 0; i < 16; ++i)
        attribute(i, ega_palette[i]);
    for (int code = 0; code < 64; ++code) {
        auto level = [code](int two_thirds, int one_third) {
            // The two bits weigh 2 and 1, so a component is 0, 21, 42 or 63, the last being the
            // highest 6-bit DAC value.
            return uint8_t(((code >> two_thirds & 1) * 2 + (code >> one_third & 1)) * 21);
        };
        dac(uint8_t(code), level(2, 5), level(1, 4), level(0, 3));
    }
}

// The attribute controller's set-up that lets the palette reach the screen.
void attributes_on(uint8_t mode_control) {
    attribute(0x10, mode_control);
    attribute(0x11, 0x00);
    attribute(0x12, 0x0F);
    attribute(0x14, 0x00);
    // Has to be the last write: it sets the palette address source bit, which each attribute write
    // above leaves clear, and without it the screen shows the overscan colour.
    pc::outp(0x3C0, 0x20);
}

// Pixels are stored row by row without padding. Nothing checks x and y here, so they must lie
// inside the image.
uint32_t pixel(const pc::vga::screen_image& image, int x, int y) {
    return image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
}

constexpr uint32_t blue = 0x0000AA, yellow = 0xFFFF55, brown = 0xAA5500, black = 0;

class ScanOut : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::reset_memory();
        // Ports are released before the card is reset; releasing them afterwards would leave the
        // VGA registers floating.
        pc::release_all_ports();
        pc::clock_reset(pc::time_source::virtual_time);
        pc::vga::reset(card_memory);
        pc::svga::select_chipset(0);
    }

    // Mode 3 as the video BIOS sets it: odd/even text memory at B8000h, word addressing, 80
    // columns, the 8 x 16 font in plane 2.
    static void text_mode(uint8_t mode_control) {
        pc::outp(0x3C2, 0x67);
        sequencer(0x01, 0x00);
        sequencer(0x03, 0x00);
        graphics(0x08, 0xFF);
        graphics(0x05, 0x00);
        // The font: plane 2 alone, sequential, at A0000h.
        sequencer(0x02, 0x04);
        sequencer(0x04, 0x06);
        graphics(0x06, 0x04);
        // Each glyph has a 32-byte slot in plane 2 but only 16 rows in the packed table: 'A' (65)
        // goes from table byte 1040 to plane byte 2080.
        for (uint32_t code = 0; code < 256; ++code)
            for (uint32_t row = 0; row < 16; ++row)
                pc::poke8(a000 + code * 32 + row, pc::vga::font_8x16[code * 16 + row]);
        // Planes 0 and 1 take characters and attributes from here on. With plane 2 still selected,
        // text written by a test would change the font instead.
        sequencer(0x02, 0x03);
        sequencer(0x04, 0x02);
        graphics(0x05, 0x10);
        graphics(0x06, 0x0E);
        crtc(0x13, 0x28);
        crtc(0x14, 0x1F);
        crtc(0x17, 0xA3);
        load_ega_palette();
        attributes_on(mode_control);
        pc::vga::set_timing({});
    }

    // Mode 13h: chain-4, doubleword addressing, 320 x 200.
    static void mode_13h() {
        sequencer(0x02, 0x0F);
        sequencer(0x04, 0x0E);
        graphics(0x05, 0x40);
        graphics(0x06, 0x05);
        // In this addressing the offset counts 8 bytes, so 28h (40) makes a line of 320 bytes.
        crtc(0x13, 0x28);
        crtc(0x14, 0x40);
        crtc(0x17, 0xA3);
        attributes_on(0x41);
        pc::vga::display_timing t;
        t.layout = pc::vga::pixel_layout::chain4;
        t.width = 320;
        t.height = 200;
        pc::vga::set_timing(t);
    }

    // A SuperVGA packed-pixel mode of `bytes_per_line`, through the chain-4 window.
    static void packed_mode(pc::vga::pixel_layout layout, uint16_t width, uint16_t height,
                            uint32_t bytes_per_line, bool red_first = false) {
        mode_13h();
        // The offset may need more than the 8 bits of CRTC 13h: 5120 bytes a line give 280h, so
        // 80h goes to the register and 2 to offset_high. The line length must be a multiple of 8.
        uint32_t offset = bytes_per_line / 8;
        crtc(0x13, uint8_t(offset));
        pc::vga::display_timing t;
        t.layout = layout;
        t.width = width;
        t.height = height;
        t.red_first = red_first;
        t.offset_high = uint8_t(offset >> 8);
        pc::vga::set_timing(t);
    }
};

struct text_case {
    const char* name;
    uint8_t mode_control; // attribute 10h
    uint8_t attribute;
    uint32_t foreground, background;
};

TEST_F(ScanOut, TextCellShowsItsGlyphInTheAttributeColours) {
    // Attribute 1Eh is colour 14 on colour 1. E1h has 14 in its high nibble, but with bit 3 of the
    // mode control set, its bit 7 means blink and only 6 (brown) is left for the background.
    const text_case cases[] = {
        {"yellow on blue", 0x04, 0x1E, yellow, blue},
        {"bright background", 0x04, 0xE1, blue, yellow},
        {"blink: background from bits 4-6", 0x0C, 0xE1, blue, brown},
    };
    // Rows 2-11 of 'A' in the PC font.
    const uint8_t glyph_rows[] = {0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6};
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.name);
        text_mode(c.mode_control);
        const uint32_t row = 2, column = 3;
        // A cell is two bytes, character first: row 2, column 3 is at (2 x 80 + 3) x 2 = 146h, and
        // its pixels start at (24, 32).
        pc::poke8(0xB8000 + (row * 80 + column) * 2, 'A');
        pc::poke8(0xB8000 + (row * 80 + column) * 2 + 1, c.attribute);
        pc::vga::screen_image image = pc::vga::scan_out();
        ASSERT_EQ(image.width, 640);
        ASSERT_EQ(image.height, 400);
        int left = int(column) * 8, top = int(row) * 16;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 8; ++x) {
                // The shift binds before the &, so x = 0 tests bit 7: the leftmost pixel is the
                // highest bit of the row.
                bool on = glyph_rows[y] << x & 0x80;
                EXPECT_EQ(pixel(image, left + x, top + 2 + y), on ? c.foreground : c.background)
                    << x << "," << y;
            }
        EXPECT_EQ(pixel(image, left, top), c.background);
        EXPECT_EQ(pixel(image, left + 8, top + 5), black) << "the next cell is blank";
    }
}

TEST_F(ScanOut, TextPageFollowsTheStartAddress) {
    text_mode(0x04);
    // The low byte DBh lands on the even address as the character and 1Eh after it as the
    // attribute. The start address counts cells, so byte offset 1000h is start 800h.
    pc::poke16(0xB8000 + 0x1000, 0x1EDB); // a full block at the start of page 1
    crtc(0x0C, 0x08);                     // page 1: cell 800h
    crtc(0x0D, 0x00);
    pc::vga::screen_image image = pc::vga::scan_out();
    EXPECT_EQ(pixel(image, 0, 0), yellow);
    EXPECT_EQ(pixel(image, 7, 15), yellow);
    EXPECT_EQ(pixel(image, 8, 0), black);
}

TEST_F(ScanOut, PlanarPixelsGoThroughThePaletteRegisters) {
    sequencer(0x02, 0x0F);
    sequencer(0x04, 0x06);
    graphics(0x06, 0x05);
    graphics(0x05, 0x02); // write mode 2
    crtc(0x13, 0x28);
    crtc(0x14, 0x00);
    crtc(0x17, 0xE3);
    load_ega_palette();
    attributes_on(0x01);
    pc::vga::display_timing t;
    t.layout = pc::vga::pixel_layout::planar4;
    t.height = 480;
    pc::vga::set_timing(t);
    // Colour 6 (brown through palette code 14h) at (9, 1), colour 14 at (10, 1).
    graphics(0x08, 0x40);
    // The bit mask picks one pixel of the byte: byte 1 of the line covers x = 8 to 15, so 40h is x
    // = 9 and 20h is x = 10. The read before each write loads the latches, which supply the seven
    // masked pixels; without the second read, the pixel at x = 9 would be lost.
    pc::peek8(a000 + 80 + 1);
    pc::poke8(a000 + 80 + 1, 6);
    graphics(0x08, 0x20);
    pc::peek8(a000 + 80 + 1);
    pc::poke8(a000 + 80 + 1, 14);
    pc::vga::screen_image image = pc::vga::scan_out();
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    EXPECT_EQ(pixel(image, 9, 1), brown);
    EXPECT_EQ(pixel(image, 10, 1), yellow);
    EXPECT_EQ(pixel(image, 8, 1), black);
    EXPECT_EQ(pixel(image, 9, 0), black);
    // Colour plane enable without plane 2: colour 6 becomes 2 (green).
    attribute(0x12, 0x0B);
    // The attribute write has cleared the palette address source again. 6 & 0Bh = 2, and its
    // palette code 02h gives green 42, or AAh on the screen.
    pc::outp(0x3C0, 0x20);
    EXPECT_EQ(pixel(pc::vga::scan_out(), 9, 1), 0x00AA00u);
}

TEST_F(ScanOut, Colour256PixelsComeFromTheDacThroughThePelMask) {
    mode_13h();
    dac(0x37, 63, 32, 1);
    dac(0x07, 10, 0, 0);
    pc::poke8(a000 + 3 * 320 + 10, 0x37);
    pc::vga::screen_image image = pc::vga::scan_out();
    ASSERT_EQ(image.width, 320);
    EXPECT_EQ(pixel(image, 10, 3), 0xFF8204u) << "6-bit values widened as v << 2 | v >> 4";
    EXPECT_EQ(pixel(image, 11, 3), black);
    // The mask is applied to the pixel before the DAC lookup: 37h & 0Fh = 07h, whose red 10 widens
    // to 28h. Video memory does not change.
    pc::outp(0x3C6, 0x0F);
    EXPECT_EQ(pixel(pc::vga::scan_out(), 10, 3), 0x280000u);
}

TEST_F(ScanOut, DisplayStartScrollsAndWrapsWithinVideoMemory) {
    constexpr uint32_t small_memory = 256 * 1024; // the whole of it within 16 start bits
    pc::vga::reset(small_memory);
    pc::svga::select_chipset(0);
    mode_13h();
    dac(0x01, 63, 63, 63);
    pc::poke8(a000 + 10 * 320 + 4, 0x01);
    uint32_t start = 10 * 320 / 4; // doubleword units
    crtc(0x0C, uint8_t(start >> 8));
    crtc(0x0D, uint8_t(start));
    EXPECT_EQ(pixel(pc::vga::scan_out(), 4, 0), 0xFFFFFFu);
    // Start two lines before the end of video memory: line 2 shows offset 0 again.
    pc::poke8(a000 + 4, 0x01);
    start = (small_memory - 2 * 320) / 4;
    crtc(0x0C, uint8_t(start >> 8));
    crtc(0x0D, uint8_t(start));
    pc::vga::screen_image image = pc::vga::scan_out();
    EXPECT_EQ(pixel(image, 4, 2), 0xFFFFFFu);
    EXPECT_EQ(pixel(image, 4, 1), black);
    EXPECT_EQ(pixel(image, 4, 12), 0xFFFFFFu);
}

// Only the first bytes_per_pixel entries of bytes are written, so shorter formats leave the rest
// at zero. The colour is expected as RRGGBB.
struct direct_case {
    const char* name;
    pc::vga::pixel_layout layout;
    uint16_t width;
    uint32_t bytes_per_pixel;
    bool red_first;
    std::array<uint8_t, 4> bytes; // at the pixel's address, low first
    uint32_t colour;
};

TEST_F(ScanOut, HiColourAndTrueColourPixelsCarryTheirColour) {
    using pc::vga::pixel_layout;
    const direct_case cases[] = {
        // 15-bit 11111 10000 00001: 5-bit components widened by repeating their top bits.
        {"15-bit", pixel_layout::hi15, 640, 2, false, {0x01, 0x7E}, 0xFF8408},
        // 16-bit 00001 100000 11111.
        {"16-bit", pixel_layout::hi16, 640, 2, false, {0x1F, 0x0C}, 0x0882FF},
        {"24-bit blue first", pixel_layout::rgb24, 640, 3, false, {0x30, 0x20, 0x10}, 0x102030},
        {"24-bit red first", pixel_layout::rgb24, 640, 3, true, {0x30, 0x20, 0x10}, 0x302010},
        // 1280 pixels of four bytes: 5120 bytes a line, offset 280h past 8 bits.
        {"32-bit", pixel_layout::rgb32, 1280, 4, false, {0x03, 0x02, 0x01, 0xEE}, 0x010203},
    };
    for (const direct_case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t line = c.width * c.bytes_per_pixel;
        packed_mode(c.layout, c.width, 8, line, c.red_first);
        // Video memory is not cleared between cases, so a new case must not have its neighbouring
        // pixels on bytes left by an earlier one.
        for (uint32_t k = 0; k < c.bytes_per_pixel; ++k)
            pc::poke8(a000 + 2 * line + 5 * c.bytes_per_pixel + k, c.bytes[k]);
        pc::vga::screen_image image = pc::vga::scan_out();
        ASSERT_EQ(image.width, c.width);
        EXPECT_EQ(pixel(image, 5, 2), c.colour);
        // Black on the left, on the right and above shows that the pixel size and the line length
        // are right, and not just the colour.
        EXPECT_EQ(pixel(image, 4, 2), black);
        EXPECT_EQ(pixel(image, 6, 2), black);
        EXPECT_EQ(pixel(image, 5, 1), black);
    }
}

TEST_F(ScanOut, Packed16ColourPixelsIndexTheDacLowNibbleFirst) {
    packed_mode(pc::vga::pixel_layout::packed4, 1024, 4, 512);
    pc::vga::display_timing t = pc::vga::card().timing;
    // The factor doubles the unit of the offset, so the value that packed_mode wrote is halved
    // below: 512 / 16 = 32 units of 16 bytes keep the line at 512 bytes.
    t.address_factor = 2; // the start and offset count 8-byte units
    pc::vga::set_timing(t);
    crtc(0x13, 512 / 16);
    dac(0x03, 0, 63, 0);
    dac(0x0C, 63, 0, 0);
    pc::poke8(a000 + 512 + 2, 0xC3);
    pc::vga::screen_image image = pc::vga::scan_out();
    EXPECT_EQ(pixel(image, 4, 1), 0x00FF00u);
    EXPECT_EQ(pixel(image, 5, 1), 0xFF0000u);
    EXPECT_EQ(pixel(image, 6, 1), black);
}

TEST_F(ScanOut, ScreenShowsTheOverscanColourUntilThePaletteIsReleased) {
    mode_13h();
    dac(0x05, 0, 0, 63);
    dac(0x09, 63, 0, 0);
    pc::poke8(a000, 0x09);
    attribute(0x11, 0x05); // leaves the palette address source clear
    pc::vga::screen_image image = pc::vga::scan_out();
    EXPECT_EQ(pixel(image, 0, 0), 0x0000FFu);
    EXPECT_EQ(pixel(image, 319, 199), 0x0000FFu);
    pc::outp(0x3C0, 0x20);
    EXPECT_EQ(pixel(pc::vga::scan_out(), 0, 0), 0xFF0000u);
    // With the screen off the result is black, neither the pixel's red nor the overscan blue.
    sequencer(0x01, 0x20); // screen off
    EXPECT_EQ(pixel(pc::vga::scan_out(), 0, 0), black);
}

TEST_F(ScanOut, Open8514AdapterShowsItsOwnFrameThroughItsPalette) {
    namespace a = pc::adapter_8514;
    pc::reset_routines();
    a::reset(true);
    mode_13h();
    pc::regs r;
    r.ax = a::interface_query;
    pc::int86(0x7F, r);
    ASSERT_FALSE(r.carry());
    const uint32_t table = pc::linear(r.cx, r.dx);
    constexpr uint16_t block_segment = 0x5000, task_segment = 0x6000;
    const uint32_t block = pc::linear(block_segment, 0), data = pc::linear(block_segment, 0x100);
    // Calls one adapter function through its entry in the table: four bytes each, offset first,
    // then segment. ES:BX points to the parameter block, which the functions share with different
    // field layouts, so the fields must be filled in just before each call.
    auto call = [&](uint8_t function) {
        pc::regs call_regs;
        call_regs.es = block_segment;
        call_regs.bx = 0;
        pc::far_ptr entry{pc::peek16(table + function * 4u + 2), pc::peek16(table + function * 4u)};
        pc::call_far(entry, call_regs);
    };
    pc::poke8(block + a::open_block::flags, 0);
    pc::poke8(block + a::open_block::mode, 0);
    call(a::function_open);
    ASSERT_EQ(pc::peek8(block + a::open_block::status), a::open_done);
    pc::poke16(block + a::init_state_block::segment, task_segment);
    call(a::function_init_state);
    // Entry 7: red 255, blue 16, green 128 (the adapter's order).
    const uint8_t entry[4] = {0xFF, 0x10, 0x80, 0};
    pc::write_block(data, entry, 4);
    pc::poke16(block + a::palette_block::first, 7);
    pc::poke16(block + a::palette_block::count, 1);
    pc::poke16(block + a::palette_block::entries_offset, 0x100);
    pc::poke16(block + a::palette_block::entries_segment, block_segment);
    call(a::function_load_palette);
    // The block write only sets up the target, a rectangle of one pixel at (1000, 700); the
    // transfer that follows brings its single byte, palette index 7. The point lies outside the
    // VGA's 320 x 200, so it can only come from the adapter's frame.
    pc::poke16(block + a::block_setup::bits_per_pixel, 8);
    pc::poke16(block + a::block_setup::width, 1);
    pc::poke16(block + a::block_setup::height, 1);
    pc::poke16(block + a::block_setup::x, 1000);
    pc::poke16(block + a::block_setup::y, 700);
    call(a::function_block_write);
    // Reuses the bytes that held the palette entry, which is possible because the palette has
    // already been loaded from them.
    pc::poke8(data, 7);
    pc::poke16(block + a::transfer_block::data_offset, 0x100);
    pc::poke16(block + a::transfer_block::data_segment, block_segment);
    pc::poke16(block + a::transfer_block::bytes, 1);
    call(a::function_transfer);
    ASSERT_TRUE(a::is_open());

    pc::vga::screen_image image = pc::vga::scan_out();
    ASSERT_EQ(image.width, 1024);
    ASSERT_EQ(image.height, 768);
    EXPECT_EQ(pixel(image, 1000, 700), 0xFF8010u);
    EXPECT_EQ(pixel(image, 999, 700), black);
    call(a::function_close);
    EXPECT_EQ(pc::vga::scan_out().width, 320) << "the VGA's screen again";
}

} // namespace
