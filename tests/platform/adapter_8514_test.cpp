/*
 * Drives the emulated 8514/A through its own calling interface: INT 7Fh gives a table of far entry
 * points, and a function is entered by a far call with ES:BX pointing at a parameter block in
 * emulated memory. Results come back in the block, in the frame and palette, or as bytes in
 * emulated memory. Drawing needs an order of calls: an accepted open, a task state initialised in
 * a usable segment, a block set-up, then one or more transfers that continue where the last one
 * stopped. The helpers share the one block at 3000h:0, so the fields of a call are written just
 * before it is made.
 */
#include "platform/adapter_8514.h"
#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace ai = pc::adapter_8514;

// The three segments start 64 KB apart, at linear 30000h, 40000h and 50000h, so pixel data filling
// its whole segment touches neither the block nor the task state.
constexpr uint16_t block_segment = 0x3000; // parameter blocks
constexpr uint16_t data_segment = 0x4000;  // pixel bytes
constexpr uint16_t task_segment = 0x5000;

class Adapter8514 : public ::testing::Test {
  protected:
    void SetUp() override {
        // The adapter is reset last, since its INT 7Fh vector and entry routines have to go onto
        // the cleared memory and routine list.
        pc::reset_memory();
        pc::reset_routines();
        ai::reset(true);
    }
    // Takes the interface away again, so a later test in the same process does not start with it.
    void TearDown() override { ai::reset(false); }

    // The table's address comes back in CX:DX, and a clear carry flag says the query was answered.
    // The check is an EXPECT because a fatal assertion cannot stand in a function that returns a
    // value.
    static pc::far_ptr entry_table() {
        pc::regs r;
        r.ax = ai::interface_query;
        pc::int86(0x7F, r);
        EXPECT_FALSE(r.carry());
        return {r.cx, r.dx};
    }

    // Enters function n with its parameter block at block_segment:0.
    static void call(uint8_t function) {
        // An entry is a four-byte far pointer with the offset word first and the segment word
        // after it. Function 13h, for example, has its offset at table byte 4Ch and its segment at
        // 4Eh.
        pc::far_ptr table = entry_table();
        uint32_t entry = pc::linear(table.segment, uint16_t(table.offset + function * 4));
        pc::regs r;
        r.es = block_segment;
        r.bx = 0;
        pc::call_far({pc::peek16(entry + 2), pc::peek16(entry)}, r);
    }

    static uint32_t field(uint16_t offset) { return pc::linear(block_segment, offset); }
    static void set_word(uint16_t offset, uint16_t value) { pc::poke16(field(offset), value); }

    // Returns the status the function writes into the block. The field is set to FFh first, so a
    // status left by an earlier call is not taken for this one's.
    static uint8_t open(uint8_t mode, uint8_t flags = 0) {
        pc::poke8(field(ai::open_block::flags), flags);
        pc::poke8(field(ai::open_block::mode), mode);
        pc::poke8(field(ai::open_block::status), 0xFF);
        call(ai::function_open);
        return pc::peek8(field(ai::open_block::status));
    }

    static void init_state(uint16_t segment) {
        set_word(ai::init_state_block::segment, segment);
        call(ai::function_init_state);
    }

    // The program's opening sequence: task-state size, open in mode 0, initialise.
    static void open_ready() {
        call(ai::function_state_size);
        ASSERT_EQ(pc::peek16(field(ai::state_size_block::bytes)), ai::task_state_bytes);
        ASSERT_EQ(open(0), ai::open_done);
        init_state(task_segment);
    }

    // Takes int coordinates and stores them as 16-bit words, so -2 goes into the block as FFFEh
    // and has to be read as signed. The function number, block write or block read, settles the
    // direction of the transfers that follow.
    static void set_up(uint8_t function, int width, int height, int x, int y, int bits = 8) {
        set_word(ai::block_setup::bits_per_pixel, uint16_t(bits));
        set_word(ai::block_setup::width, uint16_t(width));
        set_word(ai::block_setup::height, uint16_t(height));
        set_word(ai::block_setup::x, uint16_t(x));
        set_word(ai::block_setup::y, uint16_t(y));
        call(function);
    }

    // Moves bytes between memory and the rectangle of the last set-up. The position in the
    // rectangle is kept by the adapter, so a caller splitting a block advances only the memory
    // offset.
    static void transfer(uint16_t segment, uint16_t offset, uint16_t bytes) {
        set_word(ai::transfer_block::data_offset, offset);
        set_word(ai::transfer_block::data_segment, segment);
        set_word(ai::transfer_block::bytes, bytes);
        call(ai::function_transfer);
    }

    // The data starts at offset 0 and its size is cut to a 16-bit count, so pixels must hold at
    // most 65535 bytes.
    static void write_rect(const std::vector<uint8_t>& pixels, int width, int height, int x,
                           int y) {
        pc::write_block(pc::linear(data_segment, 0), pixels.data(), pixels.size());
        set_up(ai::function_block_write, width, height, x, y);
        transfer(data_segment, 0, uint16_t(pixels.size()));
    }

    // Reads the stored palette index straight from the frame, whose rows are frame_width bytes
    // apart whatever mode is open. Nothing checks x and y, so they must lie on the frame.
    static uint8_t pixel(int x, int y) { return ai::frame()[size_t(y) * ai::frame_width + x]; }
};

// The i / 251 term keeps rows from looking alike. With i * 7 alone the bytes repeat every 256, so
// rows of 1024 would all be equal and a misplaced row would go unnoticed. With seed 9, row 0
// starts with 9 and row 1 with 9 + 1024 / 251 = 13.
std::vector<uint8_t> pattern(size_t count, uint8_t seed) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(seed + i * 7 + i / 251);
    return bytes;
}

// Does without the fixture because every profile needs its own reset. A null vector is what tells
// a program that there is no interface to call.
TEST(Adapter8514Profiles, TheInterfaceIsThereOnlyOnThe8514Profile) {
    for (const pc::machine_profile& profile : pc::machine_profiles()) {
        pc::reset_memory();
        pc::reset_routines();
        ai::reset(profile.has_8514);
        EXPECT_EQ(!pc::get_vector(0x7F).is_null(), std::string(profile.name) == "8514")
            << profile.name;
    }
    ai::reset(false);
}

TEST_F(Adapter8514, Int7fhGivesTheEntryTableOfTheFunctions) {
    pc::far_ptr table = entry_table();
    const uint8_t offered[] = {0x08, 0x13, 0x15, 0x17, 0x18, 0x1F, 0x22, 0x30};
    for (uint8_t n : offered) {
        uint32_t entry = pc::linear(table.segment, uint16_t(table.offset + n * 4));
        EXPECT_TRUE(pc::routine_at({pc::peek16(entry + 2), pc::peek16(entry)})) << int(n);
    }
    // A number without a function keeps a null far pointer: 10h, at table offset 40h, is not in
    // the list above.
    uint32_t unused = pc::linear(table.segment, uint16_t(table.offset + 0x10 * 4));
    EXPECT_EQ(pc::peek32(unused), 0u);
    // Any value but the interface query in AX would do here; the refusal shows as a set carry
    // flag.
    pc::regs other;
    other.ax = 0x0100;
    pc::int86(0x7F, other);
    EXPECT_TRUE(other.carry());
}

TEST_F(Adapter8514, OpenAndCloseSwitchTheDisplay) {
    EXPECT_FALSE(ai::is_open());
    // An unknown mode and an unknown flag have separate statuses, and after both refusals the
    // display must still be closed.
    EXPECT_EQ(open(7), ai::open_bad_mode);
    EXPECT_EQ(open(0, 0x01), ai::open_bad_flags);
    EXPECT_FALSE(ai::is_open());
    EXPECT_EQ(open(1), ai::open_done);
    EXPECT_TRUE(ai::is_open());
    EXPECT_EQ(ai::display_width(), 640);
    EXPECT_EQ(ai::display_height(), 480);
    call(ai::function_close);
    EXPECT_FALSE(ai::is_open());
    EXPECT_EQ(open(0), ai::open_done);
    EXPECT_EQ(ai::display_width(), 1024);
    EXPECT_EQ(ai::display_height(), 768);
}

TEST_F(Adapter8514, OpenClearsTheFrameUnlessToldToKeepIt) {
    open_ready();
    write_rect({9, 9, 9}, 3, 1, 0, 0);
    call(ai::function_close);
    // Flag 40h keeps the frame across close and open. The pixel can be checked without
    // initialising the task state again, since it is read from the frame and not through the
    // interface.
    EXPECT_EQ(open(0, 0x40), ai::open_done);
    EXPECT_EQ(pixel(2, 0), 9);
    call(ai::function_close);
    EXPECT_EQ(open(0), ai::open_done);
    EXPECT_EQ(pixel(2, 0), 0);
}

TEST_F(Adapter8514, PaletteEntriesAreRedBlueGreen) {
    open_ready();
    // An entry takes four bytes: red, blue, green and a filler. FFh, 10h, 80h therefore loads red
    // FFh, green 80h and blue 10h, while palette() holds its bytes in red, green, blue order.
    const uint8_t entries[] = {0xFF, 0x10, 0x80, 0, 0x01, 0x02, 0x03, 0};
    pc::write_block(pc::linear(data_segment, 0x20), entries, sizeof entries);
    set_word(ai::palette_block::first, 254);
    // Five entries from 254 would run to 258, so the load has to stop after 255.
    set_word(ai::palette_block::count, 5); // only 254 and 255 exist
    set_word(ai::palette_block::entries_offset, 0x20);
    set_word(ai::palette_block::entries_segment, data_segment);
    call(ai::function_load_palette);
    const auto& p = ai::palette();
    EXPECT_EQ(p[254 * 3 + 0], 0xFF);
    EXPECT_EQ(p[254 * 3 + 1], 0x80);
    EXPECT_EQ(p[254 * 3 + 2], 0x10);
    EXPECT_EQ(p[255 * 3 + 0], 0x01);
    EXPECT_EQ(p[255 * 3 + 1], 0x03);
    EXPECT_EQ(p[255 * 3 + 2], 0x02);
    EXPECT_EQ(p[253 * 3 + 0], 0);
}

TEST_F(Adapter8514, NothingIsDrawnBeforeTheTaskStateIsInitialised) {
    EXPECT_EQ(open(0), ai::open_done);
    // The refused segment leaves the display open but not ready to draw. A second call with a
    // usable segment is enough, without another open.
    init_state(0xA000); // video memory is no place for it
    write_rect({5, 5, 5, 5}, 4, 1, 0, 0);
    EXPECT_EQ(pixel(0, 0), 0);
    init_state(task_segment);
    write_rect({5, 5, 5, 5}, 4, 1, 0, 0);
    EXPECT_EQ(pixel(3, 0), 5);
}

TEST_F(Adapter8514, ABlockWrittenReadsBackTheSame) {
    open_ready();
    const int width = 100, height = 30, x = 200, y = 300;
    std::vector<uint8_t> pixels = pattern(size_t(width * height), 3);
    write_rect(pixels, width, height, x, y);
    EXPECT_EQ(pixel(x, y), pixels[0]);
    EXPECT_EQ(pixel(x + width - 1, y + height - 1), pixels.back());
    EXPECT_EQ(pixel(x + width, y), 0);
    EXPECT_EQ(pixel(x - 1, y), 0);

    // Read back in two transfers that split a row.
    set_up(ai::function_block_read, width, height, x, y);
    // 150 bytes are one row of 100 and half the next, so the second transfer must go on at column
    // 50 of the second row.
    transfer(data_segment, 0x8000, 150);
    transfer(data_segment, 0x8000 + 150, uint16_t(width * height - 150));
    std::vector<uint8_t> back(pixels.size());
    pc::read_block(pc::linear(data_segment, 0x8000), back.data(), back.size());
    EXPECT_EQ(back, pixels);
}

TEST_F(Adapter8514, ABlockPastTheFrameEdgeIsClipped) {
    open_ready();
    // 50 x 16 at (1000, 760): 24 columns and 8 rows lie on the frame.
    std::vector<uint8_t> pixels = pattern(50 * 16, 1);
    for (uint8_t& p : pixels)
        p |= 0x80; // never 0
    write_rect(pixels, 50, 16, 1000, 760);
    // Clipped pixels still use up their source bytes, so row 761 starts at byte 50 and not at byte
    // 24. The check for wrapping leaves out the last row because the frame has no row 768.
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 24; ++col)
            ASSERT_EQ(pixel(1000 + col, 760 + row), pixels[size_t(row * 50 + col)]);
        // What lies past column 1023 does not wrap round into the next row.
        for (int col = 0; row < 7 && col < 26; ++col)
            ASSERT_EQ(pixel(col, 761 + row), 0) << col;
    }
    EXPECT_EQ(pixel(999, 760), 0);

    // Reading it back leaves the bytes of pixels off the frame as they were.
    pc::fill_block(pc::linear(data_segment, 0x8000), 0xEE, 50 * 16);
    set_up(ai::function_block_read, 50, 16, 1000, 760);
    transfer(data_segment, 0x8000, 50 * 16);
    // Byte 23 belongs to column 1023, the last on the frame, and byte 24 to the first column past
    // it. Byte 8 * 50 = 400 starts row 768, the first one below the frame.
    EXPECT_EQ(pc::peek8(pc::linear(data_segment, 0x8000 + 23)), pixels[23]);
    EXPECT_EQ(pc::peek8(pc::linear(data_segment, 0x8000 + 24)), 0xEE);
    EXPECT_EQ(pc::peek8(pc::linear(data_segment, 0x8000 + 8 * 50)), 0xEE);

    // A block left of and above the frame.
    write_rect(std::vector<uint8_t>(16, 0x42), 4, 4, -2, -2);
    // Two columns and two rows of the 4 x 4 block reach the frame, so (1, 1) is its last visible
    // pixel and (2, 0) stays clear.
    EXPECT_EQ(pixel(0, 0), 0x42);
    EXPECT_EQ(pixel(1, 1), 0x42);
    EXPECT_EQ(pixel(2, 0), 0);
}

TEST_F(Adapter8514, ATransferStopsAtTheEndOfTheBlockAndOfMemory) {
    open_ready();
    // A count beyond the block: only the block's 8 pixels move, the next transfer moves none.
    std::vector<uint8_t> pixels = pattern(16, 0x20);
    pc::write_block(pc::linear(data_segment, 0), pixels.data(), pixels.size());
    set_up(ai::function_block_write, 4, 2, 10, 10);
    transfer(data_segment, 0, 16);
    EXPECT_EQ(pixel(13, 11), pixels[7]);
    EXPECT_EQ(pixel(10, 12), 0);
    // Had the finished block started over, (10, 10) would now hold pixels[8] in place of
    // pixels[0].
    transfer(data_segment, 8, 8);
    EXPECT_EQ(pixel(10, 10), pixels[0]);

    // The last 16 bytes of the address space feed 16 pixels; the rest of the count is not there.
    uint8_t* rom_end = pc::memory_view(0xFFFF0, 16);
    ASSERT_NE(rom_end, nullptr);
    std::memset(rom_end, 0x77, 16);
    // Lays 11h under the whole row first, so that pixels the next transfer does not reach can be
    // told from those it writes.
    write_rect(std::vector<uint8_t>(32, 0x11), 32, 1, 0, 100);
    set_up(ai::function_block_write, 32, 1, 0, 100);
    // FFFFh:0 is linear FFFF0h, so byte 16 would lie at 100000h, past the first megabyte. Pixel 16
    // keeping its 11h shows that the transfer ended there.
    transfer(0xFFFF, 0, 32);
    EXPECT_EQ(pixel(15, 100), 0x77);
    EXPECT_EQ(pixel(16, 100), 0x11);
}

TEST_F(Adapter8514, ASetUpWithOtherThan8BitsPerPixelIsRefused) {
    open_ready();
    pc::fill_block(pc::linear(data_segment, 0), 0x33, 4);
    set_up(ai::function_block_write, 4, 1, 0, 0, 4);
    transfer(data_segment, 0, 4);
    EXPECT_EQ(pixel(0, 0), 0);
    // A width of 0 is turned down too, even at 8 bits per pixel, and the transfer after it must
    // draw nothing.
    set_up(ai::function_block_write, 0, 1, 0, 0);
    transfer(data_segment, 0, 4);
    EXPECT_EQ(pixel(0, 0), 0);
}

TEST_F(Adapter8514, TheScreenMovesInChunksOf48Rows) {
    open_ready();
    // As the program copies a picture frame: one set-up and one transfer per chunk.
    const int width = 1024, height = 768, chunk = 48;
    std::vector<uint8_t> picture = pattern(size_t(width) * height, 9);
    for (int top = 0; top < height; top += chunk) {
        int rows = std::min(chunk, height - top);
        pc::write_block(pc::linear(data_segment, 0), &picture[size_t(top) * width],
                        size_t(rows) * width);
        set_up(ai::function_block_write, width, rows, 0, top);
        // 48 rows of 1024 make 49152 bytes, which fits the 16-bit count; 64 rows would make 65536
        // and be stored as 0.
        transfer(data_segment, 0, uint16_t(rows * width));
    }
    // Given both ends of each range, std::equal also compares the lengths, so the frame must be
    // exactly 1024 x 768 bytes.
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), ai::frame().begin(), ai::frame().end()));

    // A rectangle whose height is no multiple of 48 read back the same way.
    const int rw = 300, rh = 100, rx = 17, ry = 33;
    std::vector<uint8_t> back;
    for (int top = 0; top < rh; top += chunk) {
        // The 100 rows go as 48, 48 and 4. Each chunk lands at the same address, so it is appended
        // to back before the next transfer overwrites it.
        int rows = std::min(chunk, rh - top);
        set_up(ai::function_block_read, rw, rows, rx, ry + top);
        transfer(data_segment, 0, uint16_t(rows * rw));
        size_t at = back.size();
        back.resize(at + size_t(rows) * rw);
        pc::read_block(pc::linear(data_segment, 0), &back[at], size_t(rows) * rw);
    }
    for (int row = 0; row < rh; ++row)
        ASSERT_EQ(0,
                  std::memcmp(&back[size_t(row) * rw], &picture[size_t(ry + row) * width + rx], rw))
            << "row " << row;
}

} // namespace
