// The adapter's state as a snapshot: put back on a freshly started machine it shows the same
// screen, and the board, the BIOS and the 8514/A go on from where they were; a snapshot of
// another machine, or a damaged one, is refused and leaves the machine as it was.
#include "mode_block_fixture.h"

#include "platform/adapter_8514.h"
#include "platform/adapter_state.h"
#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/vga/scan_out.h"
#include "platform/video_bios.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace a8514 = pc::adapter_8514;

// Starts a machine for each test, and the tests call start again to stand for a later run that has
// nothing but the snapshot to go on.
class AdapterState : public ::testing::Test {
  protected:
    void SetUp() override { start("shipped"); }

    // Replaces the running machine with a new one of the named profile, so what an earlier start
    // left on the screen and in the registers is gone.
    void start(const char* profile) {
        block_ = mode_fixture::shipped_mode_block();
        pc::machine_setup setup;
        setup.profile = pc::find_profile(profile);
        setup.mode_block = block_;
        pc::machine_start(setup);
    }

    // With AH = 0 this is the BIOS call that sets a video mode: AX = 0030h asks for mode 30h.
    // Registers returned by the call are dropped.
    static void int10(uint16_t ax, uint16_t bx = 0) {
        pc::regs r;
        r.ax = ax;
        r.bx = bx;
        pc::int86(0x10, r);
    }

    // 800 x 600 x 256 on the ET-4000: pixels in banks 0 and 6, DAC entries, the display start
    // moved down by 70 lines (past 64 KB, so CRTC 33h holds a bit), segment select left at bank 6.
    static void draw_svga_screen() {
        // The mode is set first because setting it reprograms the registers and the DAC that the
        // following lines change.
        int10(0x0030);
        for (uint8_t bank : {0, 6}) {
            // The low four bits of 3CDh select the bank for writing and the high four the bank for
            // reading, so bank 6 is written as 66h.
            pc::outp(0x3CD, uint8_t(bank << 4 | bank));
            // The largest offset is 3999 * 13 = 51987, so the pixels stay within one 64 KB bank.
            // Adding the bank number to the value makes the two banks differ.
            for (uint16_t i = 0; i < 4000; ++i)
                pc::poke8(pc::linear(0xA000, uint16_t(i * 13)), uint8_t(i * 7 + bank));
        }
        // One write of the index is enough, since the DAC moves on to the next entry after three
        // colour bytes. A component has six bits, hence the mask of 63.
        pc::outp(0x3C8, 0);
        for (int i = 0; i < 256 * 3; ++i)
            pc::outp(0x3C9, uint8_t((i * 5) & 63));
        // Comes to 14000, or 36B0h, counted in units of four bytes: 36h goes to register 0Ch, B0h
        // to 0Dh, and the bits from 16 up, here 0, to 33h.
        uint32_t start = 70u * 800 / 4;
        auto crtc = [](uint8_t index, uint8_t value) {
            pc::outp(0x3D4, index);
            pc::outp(0x3D5, value);
        };
        crtc(0x0C, uint8_t(start >> 8));
        crtc(0x0D, uint8_t(start));
        crtc(0x33, uint8_t(start >> 16));
        pc::outp(0x3CD, 0x66);
    }

    mode_fixture::mode_block block_{};
};

// The pixels are final colours and not palette indices, so a lost palette shows up as a difference
// just as lost video memory does.
bool same_screen(const pc::vga::screen_image& a, const pc::vga::screen_image& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

TEST_F(AdapterState, AFreshMachineShowsTheKeptScreenAndGoesOnFromItsRegisters) {
    draw_svga_screen();
    pc::vga::screen_image before = pc::vga::scan_out();
    // The values to compare with are read now, because the restart below replaces the machine they
    // come from.
    uint8_t bios_mode = pc::peek8(pc::video_bios::bda(pc::video_bios::bda_mode));
    pc::far_ptr font = pc::get_vector(0x43);
    std::vector<uint8_t> kept = pc::save_adapter_state();

    start("shipped");
    // Without this check a restore that did nothing could pass, if the new machine happened to
    // show the same picture.
    ASSERT_FALSE(same_screen(pc::vga::scan_out(), before)) << "a fresh machine shows text";
    std::string error;
    ASSERT_TRUE(pc::restore_adapter_state(kept, error)) << error;

    EXPECT_TRUE(same_screen(pc::vga::scan_out(), before));
    EXPECT_EQ(pc::peek8(pc::video_bios::bda(pc::video_bios::bda_mode)), bios_mode);
    EXPECT_EQ(pc::video_bios::current_mode().ax, 0x0030);
    EXPECT_EQ(pc::get_vector(0x43).offset, font.offset);
    EXPECT_EQ(pc::inp(0x3CD), 0x66) << "the chipset's segment select";
    // The bank window decodes the kept segment select: offset 13 of bank 6 holds pixel 1.
    EXPECT_EQ(pc::peek8(pc::linear(0xA000, 13)), uint8_t(7 + 6));
    // 3C7h sets the entry to read, as 3C8h sets the one to write, and the first byte read is red.
    // Byte 3 was written as 3 * 5 = 15.
    pc::outp(0x3C7, 1);
    EXPECT_EQ(pc::inp(0x3C9), 15) << "DAC entry 1 red (byte 3 of the table)";
}

TEST_F(AdapterState, AnOpen8514FrameIsKeptWithItsPalette) {
    // Takes the place of the machine SetUp started, since the INT 7Fh interface belongs to the
    // 8514 profile.
    start("8514");
    pc::regs r;
    r.ax = a8514::interface_query;
    pc::int86(0x7F, r);
    ASSERT_FALSE(r.carry());
    const uint32_t table = pc::linear(r.cx, r.dx);
    constexpr uint16_t block_segment = 0x5000, task_segment = 0x6000;
    // Parameter block and data share a segment, with the data 100h bytes in, clear of the block's
    // fields. That is why 100h is the offset given for both the palette entry and the pixel.
    const uint32_t block = pc::linear(block_segment, 0), data = pc::linear(block_segment, 0x100);
    auto call = [&](uint8_t function) {
        pc::regs call_regs;
        call_regs.es = block_segment;
        pc::far_ptr entry{pc::peek16(table + function * 4u + 2), pc::peek16(table + function * 4u)};
        pc::call_far(entry, call_regs);
    };
    pc::poke8(block + a8514::open_block::flags, 0);
    pc::poke8(block + a8514::open_block::mode, 1); // 640 x 480
    call(a8514::function_open);
    pc::poke16(block + a8514::init_state_block::segment, task_segment);
    call(a8514::function_init_state);
    // Stored as red, blue, green and a filler, so this entry is the colour FF8010h that the last
    // check expects.
    const uint8_t entry[4] = {0xFF, 0x10, 0x80, 0};
    pc::write_block(data, entry, 4);
    pc::poke16(block + a8514::palette_block::first, 9);
    pc::poke16(block + a8514::palette_block::count, 1);
    pc::poke16(block + a8514::palette_block::entries_offset, 0x100);
    pc::poke16(block + a8514::palette_block::entries_segment, block_segment);
    call(a8514::function_load_palette);
    pc::poke16(block + a8514::block_setup::bits_per_pixel, 8);
    pc::poke16(block + a8514::block_setup::width, 1);
    pc::poke16(block + a8514::block_setup::height, 1);
    pc::poke16(block + a8514::block_setup::x, 600);
    pc::poke16(block + a8514::block_setup::y, 400);
    call(a8514::function_block_write);
    // The palette load is done with these bytes, so they can be used again for the pixel. Its
    // value 9 picks the entry just loaded.
    pc::poke8(data, 9);
    pc::poke16(block + a8514::transfer_block::data_offset, 0x100);
    pc::poke16(block + a8514::transfer_block::data_segment, block_segment);
    pc::poke16(block + a8514::transfer_block::bytes, 1);
    call(a8514::function_transfer);
    pc::vga::screen_image before = pc::vga::scan_out();
    // The index in the last check, 400 * 640 + 600, counts on rows of 640 pixels.
    ASSERT_EQ(before.width, 640);
    std::vector<uint8_t> kept = pc::save_adapter_state();

    start("8514");
    std::string error;
    ASSERT_TRUE(pc::restore_adapter_state(kept, error)) << error;
    EXPECT_TRUE(a8514::is_open());
    EXPECT_TRUE(same_screen(pc::vga::scan_out(), before));
    EXPECT_EQ(pc::vga::scan_out().pixels[400 * 640 + 600], 0xFF8010u);
}

// Fills a stretch of the stack below the caller with `fill`.
__attribute__((noinline)) void fill_stack(uint8_t fill) {
    // volatile keeps the stores from being optimised away although nothing reads them. noinline
    // gives the array a stack frame of its own, which is released on return, so the locals of the
    // next call lie over the filled bytes.
    volatile uint8_t junk[16384];
    for (volatile uint8_t& b : junk)
        b = fill;
}

// The same screen gives the same snapshot, whatever the stack held when it was taken.
TEST_F(AdapterState, TheSameScreenGivesTheSameBytes) {
    int10(0x0013);
    auto snapshot_over = [](uint8_t fill) {
        // Must come directly before the snapshot, as any call between them could overwrite the
        // filled stretch.
        fill_stack(fill);
        return pc::save_adapter_state();
    };
    // Padding or an unset field copied from the stack into the snapshot would come out as 00h in
    // one and FFh in the other.
    EXPECT_EQ(snapshot_over(0x00), snapshot_over(0xFF));
}

TEST_F(AdapterState, AnotherMachineOrADamagedSnapshotIsRefusedAndChangesNothing) {
    draw_svga_screen();
    const std::vector<uint8_t> kept = pc::save_adapter_state();
    struct refusal {
        const char* what;
        const char* profile;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> cut(kept.begin(), kept.end() - 1);
    std::vector<uint8_t> longer = kept;
    longer.push_back(0);
    std::vector<uint8_t> bad_mark = kept;
    bad_mark[0] ^= 0xFF;
    // The first four cases keep the profile and damage the bytes; the last two keep the bytes
    // whole and change the machine.
    const refusal cases[] = {
        {"empty", "shipped", {}},
        {"one byte short", "shipped", cut},
        {"one byte more", "shipped", longer},
        {"another mark", "shipped", bad_mark},
        {"another machine", "vesa", kept},
        {"an EGA", "ega", kept},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new machine, so a change made by one refusal cannot carry over into the
        // next. The screen to compare with is taken after this start, because it depends on the
        // profile.
        start(c.profile);
        pc::vga::screen_image fresh = pc::vga::scan_out();
        std::string error;
        EXPECT_FALSE(pc::restore_adapter_state(c.bytes, error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(same_screen(pc::vga::scan_out(), fresh));
    }
}

} // namespace
