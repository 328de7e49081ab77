/*
 * Runs a simulated PC's VESA BIOS calls through INT 10h and checks the registers, the information
 * blocks in guest memory and the emulated card's state. Each test first starts a machine, from a
 * named profile or from a mode table, and only then issues calls. One fixed guest buffer receives
 * the information blocks, so the fields must be read before a later call overwrites them. Expected
 * values come from small tables of boards and pixel depths, or are worked out from the modes the
 * emulator itself lists.
 */
#include "mode_block_fixture.h"

#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/svga/chipset.h"
#include "platform/vesa.h"
#include "platform/vga/vga.h"
#include "platform/video_bios.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using pc::vga::pixel_layout;

constexpr uint16_t buffer_segment = 0x3000;
// AL = 4Fh says the function is supported and AH = 0 that it succeeded. Tests of refused calls
// only require AX to differ from this, so they accept whatever failure code the BIOS returns.
constexpr uint16_t vesa_ok = 0x004F;

uint32_t buffer(uint16_t offset = 0) {
    return pc::linear(buffer_segment, offset);
}
uint8_t byte_at(uint16_t offset) {
    return pc::peek8(buffer(offset));
}
uint16_t word_at(uint16_t offset) {
    return pc::peek16(buffer(offset));
}

// ES:DI points at the shared buffer on every call, which is where functions 4F00h and 4F01h write
// their blocks. The registers come back by value, so a test can look at AX, BX or DX straight from
// the call.
pc::regs int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    pc::regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.es = buffer_segment;
    r.di = 0;
    pc::int86(0x10, r);
    return r;
}

void start(const char* profile) {
    pc::machine_setup setup;
    setup.profile = pc::find_profile(profile);
    pc::machine_start(setup);
}

// Follows the far pointer at 0Eh (offset) and 10h (segment) of the controller information, so a
// 4F00h call must be the last one that filled the buffer. The list ends at FFFFh; the size check
// stops a list with no terminator after 101 entries instead of letting the loop run on through
// memory.
std::vector<uint16_t> reported_mode_list() {
    pc::far_ptr list{word_at(0x10), word_at(0x0E)};
    std::vector<uint16_t> numbers;
    for (uint32_t at = pc::linear(list.segment, list.offset);; at += 2) {
        uint16_t m = pc::peek16(at);
        if (m == 0xFFFF || numbers.size() > 100) break;
        numbers.push_back(m);
    }
    return numbers;
}

bool listed(const std::vector<uint16_t>& list, uint16_t mode) {
    return std::find(list.begin(), list.end(), mode) != list.end();
}

struct board_case {
    const char* profile;
    uint16_t version;
    // Counted in 64 KB units, so 64 stands for 4 MB.
    uint16_t memory_units; // the total memory field of the controller information
    uint8_t granularity;
    std::vector<uint16_t> present;
    std::vector<uint16_t> absent;
};

const std::vector<board_case>& boards() {
    static const std::vector<board_case> cases{
        // 4 MB: 1280 x 1024 in 24 bits fits, in 32 bits it does not.
        {"vesa", 0x0102, 64, 4, {0x101, 0x105, 0x107, 0x112, 0x11A, 0x11B, 0x141, 0x143}, {0x144}},
        // 1 MB: 1024 x 768 x 256 fits, 1280 x 1024 x 256 and 800 x 600 x 24 do not; the board
        // maker's own 32-bit numbers need the extended information of VBE 1.2.  VBE 1.0 has
        // no total memory field: its bytes are reserved, left 0.
        {"vesa10",
         0x0100,
         0,
         64,
         {0x100, 0x101, 0x103, 0x105, 0x10D, 0x112, 0x113, 0x114},
         {0x107, 0x115, 0x116, 0x141}},
    };
    return cases;
}

TEST(Vesa, TheControllerInformationDescribesEachBoard) {
    for (const board_case& c : boards()) {
        SCOPED_TRACE(c.profile);
        start(c.profile);
        // A nonzero fill makes the later checks for 0 meaningful: a field the BIOS left untouched
        // would still read CCh.
        pc::fill_block(buffer(), 0xCC, 256);
        EXPECT_EQ(int10(0x4F00).ax, vesa_ok);
        // The signature has no terminating zero, so the string is built from exactly four bytes.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(pc::memory_view(buffer(), 4)), 4),
                  "VESA");
        EXPECT_EQ(word_at(0x04), c.version);
        EXPECT_EQ(word_at(0x12), c.memory_units);
        // Far pointers are stored offset first, so the segment is the word at the higher address.
        pc::far_ptr oem{word_at(0x08), word_at(0x06)};
        EXPECT_NE(pc::peek8(pc::linear(oem.segment, oem.offset)), 0) << "an OEM name";
        EXPECT_EQ(word_at(0x10), 0xC000) << "the mode list is in the ROM";
        std::vector<uint16_t> list = reported_mode_list();
        for (uint16_t m : c.present)
            EXPECT_TRUE(listed(list, m)) << std::hex << m;
        for (uint16_t m : c.absent)
            EXPECT_FALSE(listed(list, m)) << std::hex << m;
        // The present and absent lists are only samples; comparing the sizes also catches extra or
        // missing entries among the other modes.
        EXPECT_EQ(list.size(), pc::vesa::modes().size());
        EXPECT_EQ(byte_at(0x20), 0) << "the rest of the block is cleared";
    }
}

TEST(Vesa, ABoardWithoutVesaLeavesTheCallUnanswered) {
    start("shipped");
    // AX comes back exactly as it went in, which is how a program finds that no VESA BIOS
    // answered.
    EXPECT_EQ(int10(0x4F00).ax, 0x4F00);
    EXPECT_FALSE(pc::vesa::present());
}

// The default machine built from a mode table that names the VESA chipset is a VESA board: its
// BIOS reports the table's AX=4F02h modes that its memory (the table's) holds, sets them, and
// moves its window in the table's granularity.
TEST(Vesa, ATableOfTheVesaChipsetMakesAVesaBoard) {
    mode_fixture::mode_lists lists;
    // With 1 MB (1,048,576 bytes), 105h needs 1024 x 768 = 786,432 and 112h needs 1920 x 480 =
    // 921,600, so both fit; 107h needs 1,310,720 and does not. The first row is set through plain
    // mode 13h, not 4F02h, and so does not belong in the VESA list.
    lists.modes256 = {{1, 1, 0x13, 0, 320, 200, 256, 320},
                      {1, 1, 0x4F02, 0x101, 640, 480, 256, 640, 0, 1, 0, 0, 0, 4},
                      {1, 1, 0x4F02, 0x105, 1024, 768, 256, 1024, 0, 1, 0, 0, 0, 4},
                      {1, 1, 0x4F02, 0x107, 1280, 1024, 256, 1280, 0, 1, 0, 0, 0, 4}};
    lists.modes_hi = {{4, 1, 0x4F02, 0x112, 640, 480, 123, 1920, 0, 1, 0, 0, 0, 4}};
    pc::machine_setup setup;
    auto block = mode_fixture::build_mode_block("A VESA board", "VESA", 16, lists);
    setup.mode_block = block;
    pc::machine_start(setup);
    ASSERT_TRUE(pc::vesa::present());
    pc::regs info = int10(0x4F00);
    ASSERT_EQ(info.ax, vesa_ok);
    EXPECT_EQ(word_at(0x12), 16) << "the table's memory, in 64 KB units";
    EXPECT_EQ(reported_mode_list(), (std::vector<uint16_t>{0x101, 0x105, 0x112}))
        << "1280 x 1024 in 256 colours needs more than 1 MB";
    EXPECT_EQ(int10(0x4F01, 0, 0x112).ax, vesa_ok);
    EXPECT_EQ(byte_at(0x19), 24);
    EXPECT_EQ(word_at(0x04), 4) << "the window granularity of the table";
    EXPECT_NE(int10(0x4F02, 0x107).ax, vesa_ok);
    ASSERT_EQ(int10(0x4F02, 0x105).ax, vesa_ok);
    EXPECT_EQ(pc::vga::card().vram.size(), 1024u * 1024u);
    ASSERT_EQ(int10(0x4F05, 0x0000, 0, 20).ax, vesa_ok);
    pc::poke8(0xA0010, 0x5A);
    // Window position 20 in 4 KB steps starts at 20 x 4096 = 81,920, so the byte written at
    // A000:0010 must land at 81,936 in video memory.
    EXPECT_EQ(pc::vga::card().vram[20 * 4096 + 0x10], 0x5A);
}

struct depth_case {
    uint8_t bits;
    uint8_t model;
    // Whole bytes per pixel; 0 marks the planar depth, whose line length is the width divided by
    // 8.
    uint8_t bytes;
    // In the 15-bit row, red is 5 bits at bit 10, green 5 at 5, blue 5 at 0, and the reserved
    // field is 1 bit at 15. The 4- and 8-bit rows are all 0, as those modes have no direct colour
    // fields.
    std::array<uint8_t, 8> fields; // red, green, blue, reserved: size and position
};

const std::array<depth_case, 6> depths{{
    {4, 3, 0, {}},
    {8, 4, 1, {}},
    {15, 6, 2, {5, 10, 5, 5, 5, 0, 1, 15}},
    {16, 6, 2, {5, 11, 6, 5, 5, 0, 0, 0}},
    {24, 6, 3, {8, 16, 8, 8, 8, 0, 0, 0}},
    {32, 6, 4, {8, 16, 8, 8, 8, 0, 8, 24}},
}};

const depth_case& depth_of(uint8_t bits) {
    for (const depth_case& d : depths)
        if (d.bits == bits) return d;
    // A mode of a depth missing from the table stops the test here rather than being compared with
    // the wrong row.
    throw std::logic_error("no such depth");
}

TEST(Vesa, Vbe12ReportsTheExtendedModeInformation) {
    start("vesa");
    for (const pc::vesa::vesa_mode& m : pc::vesa::modes()) {
        SCOPED_TRACE(testing::Message() << "mode " << std::hex << m.number);
        pc::fill_block(buffer(), 0xCC, 256);
        ASSERT_EQ(int10(0x4F01, 0, m.number).ax, vesa_ok);
        const depth_case& d = depth_of(m.bits_per_pixel);
        // For a width of 640 this gives 1920 bytes in 24 bits, and 80 bytes per plane in 4 bits.
        uint16_t line = uint16_t(d.bytes ? m.width * d.bytes : m.width / 8);
        EXPECT_EQ(word_at(0x00) & 0x1B, 0x1B) << "supported, extended, colour, graphics";
        EXPECT_EQ(byte_at(0x02) & 0x07, 0x07);
        // Window B's attributes are 0, because the board has a single window.
        EXPECT_EQ(byte_at(0x03), 0);
        EXPECT_EQ(word_at(0x04), 4);
        EXPECT_EQ(word_at(0x06), 64);
        EXPECT_EQ(word_at(0x08), 0xA000);
        EXPECT_TRUE(pc::routine_at({word_at(0x0E), word_at(0x0C)})) << "window function";
        EXPECT_EQ(word_at(0x10), line);
        EXPECT_EQ(word_at(0x12), m.width);
        EXPECT_EQ(word_at(0x14), m.height);
        EXPECT_EQ(byte_at(0x18), m.bits_per_pixel == 4 ? 4 : 1);
        EXPECT_EQ(byte_at(0x19), m.bits_per_pixel);
        EXPECT_EQ(byte_at(0x1B), d.model);
        uint32_t screen = uint32_t(line) * m.height * (m.bits_per_pixel == 4 ? 4 : 1);
        // The field holds the number of extra pages, one less than the screens that fit. For 640 x
        // 480 x 256, 4,194,304 / 307,200 gives 13, so 12 is expected. The cap at 255 is there
        // because the field is one byte. Planar screens count all four planes in the size above.
        EXPECT_EQ(byte_at(0x1D), std::min<uint32_t>(4u * 1024 * 1024 / screen - 1, 255));
        for (uint16_t i = 0; i < 8; ++i)
            EXPECT_EQ(byte_at(uint16_t(0x1F + i)), d.fields[i]) << i;
    }
}

TEST(Vesa, Vbe10ReportsOnlyTheWindowFields) {
    start("vesa10");
    for (uint16_t number : {0x101, 0x104, 0x112}) {
        SCOPED_TRACE(testing::Message() << "mode " << std::hex << number);
        pc::fill_block(buffer(), 0xCC, 256);
        ASSERT_EQ(int10(0x4F01, 0, number).ax, vesa_ok);
        EXPECT_EQ(word_at(0x00) & 0x19, 0x19);
        EXPECT_EQ(word_at(0x00) & 0x02, 0) << "no extended information";
        EXPECT_EQ(word_at(0x04), 64);
        // 101h has one byte per pixel, 104h is planar with 1024 / 8 = 128, and 112h has 3 x 640 =
        // 1920.
        EXPECT_EQ(word_at(0x10), number == 0x101 ? 640 : number == 0x104 ? 128 : 1920);
        // These offsets run to 26h, the last colour field byte checked for VBE 1.2. The CCh fill
        // proves that the BIOS writes the zeros.
        for (uint16_t at = 0x12; at < 0x27; ++at)
            EXPECT_EQ(byte_at(at), 0) << at;
    }
}

TEST(Vesa, AnUnknownModeHasNoInformationAndCannotBeSet) {
    start("vesa");
    for (uint16_t number : {0x0120, 0x0144, 0x0013}) {
        EXPECT_NE(int10(0x4F01, 0, number).ax, vesa_ok) << std::hex << number;
    }
    // A known mode goes in first, so that the checks after the refused call can show that neither
    // the card nor the reported mode number changed.
    int10(0x4F02, 0x101);
    EXPECT_NE(int10(0x4F02, 0x144).ax, vesa_ok);
    EXPECT_EQ(pc::vga::card().timing.width, 640) << "the mode stays";
    EXPECT_EQ(int10(0x4F03).bx, 0x101);
}

pixel_layout layout_for(uint8_t bits) {
    switch (bits) {
    case 4: return pixel_layout::planar4;
    case 8: return pixel_layout::linear8;
    case 15: return pixel_layout::hi15;
    case 16: return pixel_layout::hi16;
    case 24: return pixel_layout::rgb24;
    default: return pixel_layout::rgb32;
    }
}

TEST(Vesa, EveryReportedModeSetsItsGeometry) {
    for (const char* profile : {"vesa", "vesa10"}) {
        start(profile);
        for (const pc::vesa::vesa_mode& m : pc::vesa::modes()) {
            SCOPED_TRACE(testing::Message() << profile << " mode " << std::hex << m.number);
            ASSERT_EQ(int10(0x4F01, 0, m.number).ax, vesa_ok);
            // Taken from the information block before the mode is set, then compared with the
            // pitch the card really uses, so the two paths must agree.
            uint16_t line = word_at(0x10);
            EXPECT_EQ(int10(0x4F02, m.number).ax, vesa_ok);
            const pc::vga::display_timing& t = pc::vga::card().timing;
            EXPECT_EQ(t.layout, layout_for(m.bits_per_pixel));
            EXPECT_EQ(t.width, m.width);
            EXPECT_EQ(t.height, m.height);
            EXPECT_FALSE(t.red_first) << "blue in the first byte, red at bit 16";
            EXPECT_EQ(pc::vga::line_pitch(), line);
            EXPECT_EQ(int10(0x4F03).bx, m.number);
        }
        EXPECT_EQ(int10(0x4F02, 0x0003).ax, vesa_ok) << "the standard modes through VESA";
        EXPECT_EQ(pc::vga::card().timing.layout, pixel_layout::text);
        EXPECT_EQ(int10(0x4F03).bx, 0x0003);
    }
}

TEST(Vesa, AModeSetClearsMemoryUnlessBit15KeepsIt) {
    start("vesa");
    int10(0x4F02, 0x112);
    // The reference is kept across the mode sets below, so it relies on the card keeping the same
    // memory object.
    pc::zeroed_bytes& vram = pc::vga::card().vram;
    // Offset 100,000 lies beyond the first 64 KB but inside the 921,600-byte screen, so a clear
    // that covered just one window would be noticed.
    vram[100000] = 0x42;
    int10(0x4F02, 0x8112);
    EXPECT_EQ(vram[100000], 0x42);
    int10(0x4F02, 0x0112);
    EXPECT_EQ(vram[100000], 0);
}

TEST(Vesa, WindowControlMovesWindowA) {
    struct window_case {
        const char* profile;
        uint16_t mode;
        uint32_t step; // bytes per granularity unit
    };
    for (window_case c : {window_case{"vesa", 0x101, 4096}, {"vesa10", 0x101, 65536}}) {
        SCOPED_TRACE(c.profile);
        start(c.profile);
        int10(0x4F02, c.mode);
        EXPECT_EQ(int10(0x4F05, 0x0000, 0, 3).ax, vesa_ok);
        EXPECT_EQ(pc::svga::vesa_window(0), 3);
        // BH = 1 asks for the position instead of setting it; BL = 0 selects window A, and the
        // answer comes in DX.
        pc::regs get = int10(0x4F05, 0x0100);
        EXPECT_EQ(get.ax, vesa_ok);
        EXPECT_EQ(get.dx, 3);
        pc::poke8(0xA0010, 0x99);
        // Position 3 is byte 12,288 with 4 KB steps but 196,608 with 64 KB steps, so the same
        // write tells the two granularities apart.
        EXPECT_EQ(pc::vga::card().vram[3 * c.step + 0x10], 0x99);

        // The window function the mode information names does the same as a far call.
        int10(0x4F01, 0, c.mode);
        pc::regs far;
        far.bx = 0x0000;
        // A position other than the 3 set above, so that the check can only pass if the far call
        // itself moved the window.
        far.dx = 5;
        pc::call_far({word_at(0x0E), word_at(0x0C)}, far);
        EXPECT_EQ(pc::svga::vesa_window(0), 5);

        EXPECT_NE(int10(0x4F05, 0x0001, 0, 1).ax, vesa_ok) << "there is no window B";
        // The first position wholly outside memory: 4 MB in 4 KB steps gives 1024. The refused
        // call must leave the window at 5.
        uint16_t past_memory = uint16_t(pc::vga::card().vram.size() / c.step);
        EXPECT_NE(int10(0x4F05, 0x0000, 0, past_memory).ax, vesa_ok);
        EXPECT_EQ(pc::svga::vesa_window(0), 5);

        // A mode set puts the window back at 0.
        int10(0x4F02, c.mode);
        EXPECT_EQ(pc::svga::vesa_window(0), 0);
    }
}

} // namespace
