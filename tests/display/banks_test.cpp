// The bank routines of the 29 chipsets, each against the stand-in board of that chipset: a row
// that crosses the first 64 KB boundary, the selected index registers kept, interrupts off while
// the board is programmed, the memory limit, and the extended display start.
#include "display_fixture.h"

#include "platform/interrupts.h"
#include "platform/ports.h"
#include "platform/svga/chipset.h"

#include <string>

namespace {

using namespace display_fixture;

constexpr int vesa_index = 21;

uint8_t pattern(uint16_t i) {
    return uint8_t(i * 7 + 3);
}

// A board of the chipset with a 800 x 600 256-colour mode (and the standard modes), its modes
// in the bank steps the chipset counts.
mode_fixture::mode_block board_block(int index, uint16_t video_mem = 16, uint16_t ax_800 = 0x30) {
    uint8_t granularity = pc::svga::chipset(index).granularity_kb;
    mode_fixture::mode_lists lists;
    lists.modes256 = {{1, 1, 0x0013, 0, 320, 200, 256, 320, 0, 1, 0},
                      {1, 1, ax_800, 0, 800, 600, 256, 800, 0, 1, 0}};
    lists.modes16 = {{0, 0, 0x0010, 0, 640, 350, 16, 80, 819, 4, 1},
                     {0, 1, 0x0012, 0, 640, 480, 16, 80, 819, 4, 1}};
    lists.modes256[1].granularity = granularity;
    return mode_fixture::build_mode_block("Test board", pc::svga::chipset(index).id, video_mem,
                                          lists);
}

// The board of chipset `index` in its 800 x 600 256-colour mode.
void start_800x600(int index) {
    if (index == vesa_index)
        start_shipped("vesa");
    else
        start(board_block(index));
    detect_adapter();
    ASSERT_EQ(display.chipset, index);
    const mode_entry* e = find_entry(mode_block.modes256, 800, 600, 256);
    ASSERT_NE(e, nullptr);
    show(*e, 800, 600);
}

class EveryBoard : public ::testing::TestWithParam<int> {};

TEST_P(EveryBoard, RowAcrossTheFirstBankBoundary) {
    int index = GetParam();
    start_800x600(index);
    // The indexes the interrupted code had selected.
    pc::outp(0x3C4, 0x03);
    pc::outp(0x3CE, 0x07);
    pc::outp(0x3D4, 0x0A);

    fill_row(800, pattern);
    EXPECT_EQ(put_line(0xA000, 0, 81, 0, 800, 0), 0); // address 64 800

    const auto& v = vram();
    bool switches = index != 0 && index != 5; // GENERIC and CIRRUS have no bank registers
    for (uint16_t i = 0; i < 736; ++i)
        ASSERT_EQ(v[64800 + i], pattern(i)) << "bank 0 byte " << i;
    for (uint16_t i = 0; i < 64; ++i) {
        // Without bank registers the window wraps onto its own start.
        ASSERT_EQ(v[switches ? 65536 + i : i], pattern(uint16_t(736 + i))) << "bank 1 byte " << i;
        ASSERT_EQ(v[switches ? i : 65536 + i], 0) << "other window byte " << i;
    }
    EXPECT_EQ(pc::inp(0x3C4), 0x03);
    EXPECT_EQ(pc::inp(0x3CE), 0x07);
    EXPECT_EQ(pc::inp(0x3D4), 0x0A);
    EXPECT_TRUE(pc::interrupts_enabled());
    EXPECT_EQ(banks.cur_bank, 1);
}

INSTANTIATE_TEST_SUITE_P(Chipsets, EveryBoard, ::testing::Range(0, pc::svga::chipset_count),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(pc::svga::chipset(info.param).id);
                         });

TEST(BankSwitching, BoardIsProgrammedWithInterruptsOff) {
    start_800x600(17); // TS4000
    std::vector<bool> interrupts_on;
    pc::claim_port(
        0x3CD, [](uint16_t) { return uint8_t(0); },
        [&](uint16_t, uint8_t) { interrupts_on.push_back(pc::interrupts_enabled()); });
    banks.cur_bank = 2;
    set_bank();
    banks.cur_bank = 2;
    set_bank(); // already selected: the board is not touched
    ASSERT_EQ(interrupts_on.size(), 1u);
    EXPECT_FALSE(interrupts_on[0]);
    EXPECT_TRUE(pc::interrupts_enabled());
    EXPECT_EQ(banks.last_bank, 2);
}

TEST(BankSwitching, BanksPastVideoMemoryAreNeverProgrammed) {
    start(board_block(17, 4)); // TS4000 with 256 KB
    detect_adapter();
    show(*find_entry(mode_block.modes256, 800, 600, 256), 800, 600);
    ASSERT_EQ(display_state.row_limit, 327); // 262 144 / 800

    line_buffer[0] = 0x5A;
    put_line(0xA000, 0, 300, 0, 1, 0); // address 240 000: bank 3
    EXPECT_EQ(pc::inp(0x3CD), 0x33);
    line_buffer[0] = 0xA5;
    put_line(0xA000, 0, 326, 0, 1, 0); // address 260 800: bank 3 again
    // A row at a bank of 4 and more (a taller picture than memory) stays in the last bank.
    display_state.row_limit = 600;
    line_buffer[0] = 0x77;
    put_line(0xA000, 0, 400, 0, 1, 0); // address 320 000: bank 4
    EXPECT_EQ(pc::inp(0x3CD), 0x33);
    EXPECT_EQ(banks.last_bank, 4);
    EXPECT_EQ(vram()[3 * 65536 + (320000 & 0xFFFF)], 0x77);
    EXPECT_EQ(vram()[240000], 0x5A);
}

TEST(BankSwitching, AtiMode55hReadsFromTheWriteBank) {
    struct row_case {
        uint16_t ax;
        uint8_t read_back; // the first byte of the window after the row
    };
    for (row_case c : {row_case{0x55, pattern(736)}, row_case{0x30, 0}}) {
        SCOPED_TRACE(c.ax);
        start(board_block(4, 16, c.ax)); // ATINEW
        detect_adapter();
        ASSERT_EQ(banks.ati_port, 0x01CE);
        show(*find_entry(mode_block.modes256, 800, 600, 256), 800, 600);
        reg_out(0x01CE, 0xBE, 0x08); // dual paging: separate read bank
        fill_row(800, pattern);
        put_line(0xA000, 0, 81, 0, 800, 0);
        EXPECT_EQ(pc::peek8(pc::linear(0xA000, 0)), c.read_back);
    }
}

TEST(BankSwitching, EvbiosRoutineIsAskedForOnce) {
    start_800x600(8);
    pc::far_ptr bios = pc::get_vector(0x10);
    int queries = 0;
    pc::set_vector(0x10, pc::install_routine([&](pc::regs& r) {
                       if (r.ax == 0x7000) ++queries;
                       pc::call_far(bios, r);
                   }));
    for (int16_t k : {1, 2, 3}) {
        banks.cur_bank = k;
        set_bank();
    }
    EXPECT_EQ(queries, 1);
    pc::poke8(pc::linear(0xA000, 5), 0x42);
    EXPECT_EQ(vram()[3 * 65536 + 5], 0x42);
}

TEST(BankSwitching, VesaWindowsFollowTheirFlags) {
    struct window_case {
        uint8_t win_a, win_b;
        std::vector<uint16_t> windows; // the BX of each 4F05h call
    };
    const window_case cases[] = {{1, 0, {0}}, {0, 1, {1}}, {1, 1, {0, 1}}};
    for (const window_case& c : cases) {
        start_800x600(vesa_index);
        ASSERT_EQ(banks.bank_factor, 16); // 4 KB granularity
        pc::far_ptr bios = pc::get_vector(0x10);
        std::vector<uint16_t> windows;
        pc::set_vector(0x10, pc::install_routine([&](pc::regs& r) {
                           if (r.ax == 0x4F05) {
                               windows.push_back(r.bx);
                               EXPECT_EQ(r.dx, 48);
                           }
                           pc::call_far(bios, r);
                       }));
        banks.vesa_win_a = c.win_a;
        banks.vesa_win_b = c.win_b;
        banks.cur_bank = 3;
        set_bank();
        EXPECT_EQ(windows, c.windows);
        EXPECT_EQ(pc::svga::vesa_window(0), c.win_a ? 48 : 0);
    }
}

TEST(BankSwitching, FrameModeStepsTheFrameSegment) {
    start_800x600(17);
    banks.frame_mode = 1;
    banks.window_segment = 0x3000;
    banks.cur_bank = 1;
    set_bank();
    EXPECT_EQ(pc::inp(0x3CD), 0x00); // not programmed
    next_bank();
    EXPECT_EQ(banks.window_segment, 0x4000);
    EXPECT_EQ(banks.cur_bank, 1);
}

// The display start: bits 0-15 in CRTC 0Ch/0Dh, bits 16-18 where the chipset keeps them.
TEST(DisplayStart, ExtensionBitsOfEachChipset) {
    struct start_case {
        int index;
        uint32_t bits; // the address bits the board holds
    };
    const start_case cases[] = {
        {0, 0xFFFF},   {3, 0x1FFFF},  {4, 0x3FFFF},  {5, 0xFFFF},   {7, 0x1FFFF},
        {9, 0x1FFFF},  {12, 0xFFFF},  {16, 0x1FFFF}, {17, 0x7FFFF}, {18, 0x7FFFF},
        {22, 0x1FFFF}, {23, 0x3FFFF}, {24, 0x7FFFF}, {27, 0x7FFFF},
    };
    for (const start_case& c : cases) {
        SCOPED_TRACE(pc::svga::chipset(c.index).id);
        start_800x600(c.index);
        for (uint32_t address : {0x5A5A5u, 0x2C3D4u}) {
            set_display_start(address);
            const auto& crtc = pc::vga::card().crtc;
            uint32_t low = uint32_t(crtc[0x0C]) << 8 | crtc[0x0D];
            EXPECT_EQ(low | pc::svga::display_start_high(), address & c.bits);
        }
    }
}

TEST(DisplayStart, RegistersWrittenWholeOrMerged) {
    start_800x600(7); // EVEREX: CRTC 23h written whole
    reg_out(0x3D4, 0x23, 0xFF);
    set_display_start(0x10000);
    EXPECT_EQ(reg_in(0x3D4, 0x23), 0x02);

    start_800x600(4); // ATINEW: B0h bits 0-5 kept
    reg_out(0x01CE, 0xB0, 0x15);
    set_display_start(0x30000);
    EXPECT_EQ(reg_in(0x01CE, 0xB0), 0xD5);
}

} // namespace
