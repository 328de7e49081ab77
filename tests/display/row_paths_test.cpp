// The row paths beside plain references that take a pixel at a time: a planar row written in
// write mode 2 (the bit mask on the pixel's bit, a read for the latches, the value written), a
// linear row with a transparent colour written byte by byte, a packed row with one written and a
// packed row read back byte by byte, leave the video memory, the latches, the registers and the
// bank exactly as put_line and read_screen_bytes leave them; scaled rows of every pixel size follow
// the accumulator's mapping, and text rows put each glyph bit on its pixels as a pixel-by-pixel
// look-up would.
#include "display/screen_read.h"
#include "display/video_window.h"
#include "display_fixture.h"

#include "display/graphics_text.h"
#include "platform/ports.h"
#include "platform/vga/font.h"
#include "platform/vga/vga.h"

#include <array>
#include <vector>

namespace {

using namespace display_fixture;

// What a row leaves behind on the board and in the bank state.
struct board_outcome {
    // outcome() fills these members by position, so the order here and there has to agree.
    // Neighbours of one type, such as the two bank numbers, would change places without a compile
    // error.
    pc::zeroed_bytes vram;
    std::array<uint8_t, 4> latch;
    std::array<uint8_t, 256> gc;
    std::array<uint8_t, 256> seq;
    uint8_t gc_index, seq_index;
    // The window bases show a bank step even when the row writes nothing after it, as when it ends
    // on the last byte of a bank.
    std::array<uint32_t, 2> read_base, write_base;
    int16_t cur_bank, last_bank;
    uint16_t window_segment;
};

// The board is copied, not referred to: the tests start the board afresh before they compare, and
// a reference to the card would then compare the second run with itself.
board_outcome outcome() {
    const pc::vga::card_state& c = pc::vga::card();
    return {c.vram,
            c.latch,
            c.gc,
            c.seq,
            c.gc_index,
            c.seq_index,
            c.read_base,
            c.write_base,
            banks.cur_bank,
            banks.last_bank,
            banks.window_segment};
}

void expect_same(const board_outcome& got, const board_outcome& expected) {
    // Compared inside EXPECT_TRUE so that a mismatch prints one short message instead of the whole
    // of video memory.
    EXPECT_TRUE(got.vram == expected.vram) << "video memory differs";
    EXPECT_EQ(got.latch, expected.latch);
    EXPECT_EQ(got.gc, expected.gc);
    EXPECT_EQ(got.seq, expected.seq);
    EXPECT_EQ(got.gc_index, expected.gc_index);
    EXPECT_EQ(got.seq_index, expected.seq_index);
    EXPECT_EQ(got.read_base, expected.read_base);
    EXPECT_EQ(got.write_base, expected.write_base);
    EXPECT_EQ(got.cur_bank, expected.cur_bank);
    EXPECT_EQ(got.last_bank, expected.last_bank);
    EXPECT_EQ(got.window_segment, expected.window_segment);
}

// Video memory where every byte differs from its neighbours, and pixel_map adding 6.
void fill_board() {
    pc::zeroed_bytes& v = pc::vga::card().vram;
    // i * 37 alone repeats every 256 bytes, so the same offset in two banks would hold the same
    // value. The i / 4093 term adds 16 or 17 over 65536 bytes, which makes an access in the wrong
    // bank visible.
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = uint8_t(i * 37 + i / 4093);
    // The map moves the transparent colour as well: 5 becomes 11, and 255 wraps round to 5. A row
    // that tested for transparency after the translation would therefore show and skip the wrong
    // pixels.
    for (int i = 0; i < 256; ++i)
        pixel_map[i] = uint8_t(i + 6);
}

// The registers when the row starts: as planar_state 1 leaves them, the same with the graphics
// controller's index left on colour don't care, or as the BIOS mode set leaves them.
enum class registers { state_1, index_7, bios };

void set_registers(registers r) {
    // start_planar leaves this flag at 1. It is cleared because the registers are put in place
    // here and not left to the row.
    banks.planar_pending = 0;
    if (r == registers::bios) return;
    planar_state(1);
    // Selects graphics register 7, so the masks that pixel_by_pixel then sends to 3CFh land in
    // colour don't care, and the bit mask stays as planar_state(1) left it for the whole row.
    if (r == registers::index_7) pc::outp(0x3CE, 0x07);
}

struct planar_row_case {
    const char* name;
    uint16_t x, y, count;
    // Gets the index within the row, not the screen column. It is called once for the reference
    // and once more for the row under test, so it must depend on nothing but its argument.
    uint8_t (*value)(uint16_t);
    bool transparent; // colour 5 is transparent; every colour drawn goes through pixel_map (+ 6)
    // The default lets most cases leave the last initialiser out.
    registers board = registers::state_1;
};

// 800 x 656 x 16 planes: 100 bytes a line, row 655 starts at 65 500 and crosses into bank 1.
void start_planar() {
    start_shipped();
    detect_adapter();
    show(mode_block.modes16[2], 800, 656);
    // The flag goes up after the mode is set, so that the row under test is the one that finds it
    // at 1.
    banks.planar_pending = 1;
    // Filled after the mode set, so that whatever the mode set does to video memory is overwritten
    // and both runs start from the same bytes.
    fill_board();
}

// Called after start_planar in both runs, so neither depends on what starting the machine leaves
// in picture_info. The index is 5 even when transparency is off, which checks that the flag
// decides.
void set_transparency(const planar_row_case& c) {
    picture_info.transparent = c.transparent ? 1 : 0;
    picture_info.transparent_index = 5;
}

// The reference: every pixel on its own, in the order of the row.
void pixel_by_pixel(const planar_row_case& c) {
    set_registers(c.board);
    // The upper 16 bits of the address are the bank and the lower 16 the offset in the window. Row
    // 655 from x = 5 gives 65500, which is bank 0, 36 bytes before its end.
    uint32_t address = uint32_t(c.y) * display_state.line_bytes + c.x / 8;
    banks.cur_bank = int16_t(address >> 16);
    set_bank();
    auto offset = uint16_t(address);
    // The leftmost pixel of a byte is its top bit: x = 3 gives 0x10.
    auto mask = uint8_t(0x80 >> (c.x & 7));
    for (uint16_t i = 0; i < c.count; ++i) {
        uint8_t v = c.value(i);
        // The test comes before pixel_map. A skipped pixel touches neither the mask register nor
        // the latches, so both keep what the last shown pixel left, but it still moves the mask
        // and the offset on.
        if (!c.transparent || v != 5) {
            v = pixel_map[v];
            // No index is written first, so the mask goes to whichever register the index already
            // selects. That is why the cases with another index on the board have an outcome of
            // their own.
            pc::outp(0x3CF, mask);
            // The value read is dropped, since the read is there to load the latches. The bits
            // masked off are written back from them, and without it they would come from a byte
            // read earlier.
            pc::peek8(pc::linear(banks.window_segment, offset));
            pc::poke8(pc::linear(banks.window_segment, offset), v);
        }
        // Rotates the mask to the right: 0x01 becomes 0x80, which marks the start of the next
        // byte.
        mask = uint8_t(mask >> 1 | mask << 7);
        // The offset moves only when a byte is finished, and its wrap to 0 is the end of the bank.
        // The step is taken even if the row ends there: 288 pixels from x = 0 of row 655 fill 36
        // bytes and leave the next bank selected.
        if (mask == 0x80 && ++offset == 0) next_bank();
    }
}

TEST(PlanarRows, WriteMode2RowsLeaveTheBoardAsPixelByPixelWrites) {
    // In row 655 pixel 288 is the first one in bank 1, so the case from x = 5 crosses at index
    // 283. In the case with values past 15, 0x13 and 0x03 become 0x19 and 0x09 through the map:
    // different bytes, but the same colour 9 on the planes.
    const planar_row_case cases[] = {
        {"runs of one colour with transparent gaps", 3, 10, 90,
         [](uint16_t i) { return uint8_t(i % 11 < 2 ? 5 : i / 6 % 4); }, true},
        {"every pixel another colour", 1, 11, 40, [](uint16_t i) { return uint8_t(i * 7 % 13); },
         true},
        {"one colour ending in transparent pixels", 0, 12, 30,
         [](uint16_t i) { return uint8_t(i < 21 ? 9 : 5); }, true},
        {"the last pixel written shares its byte with its colour", 2, 13, 14,
         [](uint16_t i) { return uint8_t(i == 10 ? 5 : 3); }, true},
        {"every pixel transparent", 4, 14, 20, [](uint16_t) { return uint8_t(5); }, true},
        {"across the bank boundary", 5, 655, 600,
         [](uint16_t i) { return uint8_t(i % 9 == 0 ? 5 : i / 3 % 16); }, true},
        {"up to the end of the bank, which steps to the next", 0, 655, 288,
         [](uint16_t i) { return uint8_t(i / 5 % 16); }, true},
        {"inside one byte, not transparent", 2, 15, 4, [](uint16_t i) { return uint8_t(i / 2); },
         false},
        {"a part byte only, not transparent", 0, 16, 6, [](uint16_t) { return uint8_t(12); },
         false},
        {"values past 15 in one byte", 0, 17, 8,
         [](uint16_t i) { return uint8_t(i % 2 ? 0x13 : 0x03); }, true},
        {"the index left on colour don't care", 0, 18, 40,
         [](uint16_t i) {
             // With the index on 7 the pixels of a byte are not masked apart, so the last write to
             // a byte wins. Colour 1 stands first and last in each byte: a path that wrote the 1s
             // together and then the 2s would end on the wrong colour.
             return uint8_t(i % 8 == 0 || i % 8 == 7 ? 1 : i % 8 == 3 ? 5 : 2);
         },
         true, registers::index_7},
        {"whole bytes shown, the index left on colour don't care", 3, 19, 100,
         [](uint16_t i) { return uint8_t(i < 90 ? i / 8 % 4 : 5); }, true, registers::index_7},
        {"whole bytes shown, the registers as the BIOS leaves them", 3, 20, 100,
         [](uint16_t i) { return uint8_t(i < 90 ? i / 8 % 4 : 5); }, true, registers::bios},
        {"a run of whole bytes across the bank boundary", 0, 655, 400,
         [](uint16_t i) { return uint8_t(i == 399 ? 5 : i / 16 % 4 + 6 * (i / 64 % 2)); }, true},
        {"whole bytes between part bytes and gaps", 6, 21, 200,
         [](uint16_t i) { return uint8_t(i % 50 < 12 ? 5 : i % 16); }, true},
    };
    for (const planar_row_case& c : cases) {
        SCOPED_TRACE(c.name);
        start_planar();
        set_transparency(c);
        pixel_by_pixel(c);
        // Has to be taken before the second start_planar, which overwrites the board.
        board_outcome expected = outcome();

        start_planar();
        set_transparency(c);
        // For state_1 the flag planar_pending stays at 1, and put_line itself has to bring the
        // registers to what planar_state(1) gives. For the other two the registers are set here,
        // as the reference sets them.
        if (c.board != registers::state_1) set_registers(c.board);
        fill_row(c.count, c.value);
        // The fourth argument, 0, sends the row to the screen and the last, 1, asks for
        // translation, which the reference applies in the cases without transparency too.
        put_line(0xA000, c.x, c.y, 0, c.count, 1);
        expect_same(outcome(), expected);
    }
}

TEST(PlanarRows, ReadingBackGivesTheFourPlanesOfEveryPixel) {
    struct read_case {
        uint16_t x, y, count;
    };
    // The starts and ends fall on different bits of a byte: 29 pixels from 5 run to pixel 33, with
    // a part byte at both ends. The two cases in row 655 read past pixel 288 and so need a bank
    // step in the middle.
    const read_case cases[] = {{0, 3, 1},   {7, 3, 1},   {0, 3, 8},     {3, 3, 8},    {5, 4, 29},
                               {1, 4, 799}, {6, 5, 640}, {0, 655, 800}, {9, 655, 500}};
    for (const read_case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.x) + " of row " + std::to_string(c.y) + ", " +
                     std::to_string(c.count) + " pixels");
        start_planar();
        std::vector<uint8_t> got(c.count);
        read_screen_bytes(c.x, c.y, c.count, got.data());
        for (uint16_t i = 0; i < c.count; ++i) {
            uint32_t bit = uint32_t(c.x) + i;
            // The address runs on past 64 KB without a bank: pixel 288 of row 655 is byte 65536 of
            // a plane. The expected value therefore does not depend on the bank code under test.
            uint32_t address = uint32_t(c.y) * 100 + bit / 8;
            uint8_t v = 0;
            // Plane p supplies bit p of the colour, so a pixel set in planes 0 and 3 reads as 9.
            for (int p = 0; p < 4; ++p)
                if (pc::vga::plane_byte(address, p) & (0x80 >> (bit % 8))) v = uint8_t(v | 1 << p);
            ASSERT_EQ(got[i], v) << "pixel " << i;
        }
    }
}

// ---- linear rows with a transparent colour ----------------------------------------------------

struct linear_row_case {
    const char* name;
    uint16_t x, y, count;
    uint8_t (*value)(uint16_t);
    // Handed to put_line as its last argument; any value but 0 sends the shown pixels through
    // pixel_map. The packed rows with a transparent colour use this struct too.
    int16_t translate;
};

// 640 x 480 x 256: row 102 starts at 65 280, 256 bytes before the end of bank 0.
void start_linear() {
    start_shipped();
    detect_adapter();
    show(mode_block.modes256[3], 640, 480);
    fill_board();
    picture_info.transparent = 1;
    picture_info.transparent_index = 5;
}

// The reference: byte by byte, the offset stepping past every byte.
void byte_by_byte(const linear_row_case& c) {
    uint32_t address = uint32_t(c.y) * display_state.line_bytes + c.x;
    banks.cur_bank = int16_t(address >> 16);
    set_bank();
    auto offset = uint16_t(address);
    for (uint16_t i = 0; i < c.count; ++i) {
        uint8_t v = c.value(i);
        // The colour is compared before the translation: 5 is skipped and not written as 11.
        if (v != 5)
            pc::poke8(pc::linear(banks.window_segment, offset), c.translate ? pixel_map[v] : v);
        // The offset also steps past transparent bytes. In the case that ends in a gap, the last
        // 156 bytes of the bank are skipped, and the next bank must be selected all the same.
        if (++offset == 0) next_bank();
    }
}

TEST(LinearRows, TransparentRowsLeaveTheBoardAsByteByByteWrites) {
    // From x = 200 of row 102 there are 56 bytes left in the bank, so the gap over indices 40 to
    // 69 lies across the boundary. From x = 250 there are 6 left, and the bank changes in a row
    // that writes nothing.
    const linear_row_case cases[] = {
        {"runs and gaps, translated", 7, 10, 300,
         [](uint16_t i) { return uint8_t(i % 17 < 4 ? 5 : i); }, 1},
        {"runs and gaps as they are", 7, 10, 300,
         [](uint16_t i) { return uint8_t(i % 17 < 4 ? 5 : i); }, 0},
        {"a gap across the bank boundary", 200, 102, 120,
         [](uint16_t i) { return uint8_t(i >= 40 && i < 70 ? 5 : 9); }, 1},
        {"a run across the bank boundary", 200, 102, 120,
         [](uint16_t i) { return uint8_t(i < 10 ? 5 : i); }, 1},
        {"up to the end of the bank, which steps to the next", 0, 102, 256,
         [](uint16_t i) { return uint8_t(i % 3 ? i : 5); }, 1},
        {"ending in a gap at the end of the bank", 0, 102, 256,
         [](uint16_t i) { return uint8_t(i < 100 ? 1 : 5); }, 1},
        {"every byte transparent, across the boundary", 250, 102, 20,
         [](uint16_t) { return uint8_t(5); }, 1},
        {"no byte transparent", 3, 20, 50, [](uint16_t i) { return uint8_t(i + 100); }, 1},
        {"long runs and long gaps", 1, 21, 600,
         [](uint16_t i) { return uint8_t(i / 23 % 2 ? 5 : i % 200); }, 1},
    };
    for (const linear_row_case& c : cases) {
        SCOPED_TRACE(c.name);
        start_linear();
        byte_by_byte(c);
        board_outcome expected = outcome();

        start_linear();
        fill_row(c.count, c.value);
        // Copied between filling the row and drawing it. The comparison below then shows whether
        // put_line translated in place, which would spoil the row for a caller that uses it again.
        const std::vector<uint8_t> row(line_buffer, line_buffer + c.count);
        put_line(0xA000, c.x, c.y, 0, c.count, c.translate);
        expect_same(outcome(), expected);
        EXPECT_TRUE(std::equal(row.begin(), row.end(), line_buffer)) << "the row is kept";
    }
}

// ---- packed rows ------------------------------------------------------------------------------

struct packed_read_case {
    const char* name;
    uint16_t x, y, count;
};

// 800 x 600 packed: row 163 starts at 65 200, 336 bytes (672 pixels) before the end of bank 0.
void start_packed() {
    start(packed_block());
    detect_adapter();
    show(mode_block.modes16[4], 800, 600);
    // Transparency is not set here, unlike in start_linear; a test that needs it sets it after
    // each start.
    fill_board();
}

TEST(PackedRows, ReadingBackGivesWhatReadingPixelByPixelGives) {
    // The two cases that end at the bank's last byte differ by its right pixel. Pixels 600 to 671
    // finish the byte and step to the next bank, while 601 to 670 stop on its left pixel and must
    // stay in bank 0.
    const packed_read_case cases[] = {
        {"from a left pixel to a right pixel", 10, 5, 40},
        {"from a right pixel to a left pixel", 11, 5, 40},
        {"one right pixel", 13, 5, 1},
        {"one left pixel", 12, 5, 1},
        {"across the bank boundary", 601, 163, 150},
        {"to the end of the bank on a right pixel", 600, 163, 72},
        {"to the last byte of the bank on a left pixel", 601, 163, 70},
    };
    for (const packed_read_case& c : cases) {
        SCOPED_TRACE(c.name);
        start_packed();
        uint32_t address = uint32_t(c.y) * display_state.line_bytes + c.x / 2;
        banks.cur_bank = int16_t(address >> 16);
        set_bank();
        auto offset = uint16_t(address);
        std::vector<uint8_t> expected_row;
        for (uint16_t i = 0; i < c.count; ++i) {
            uint16_t pixel = uint16_t(c.x + i);
            uint8_t v = pc::peek8(pc::linear(banks.window_segment, offset));
            // The left pixel, at an even x, is in the low four bits and the right one in the high
            // four.
            expected_row.push_back(pixel & 1 ? uint8_t(v >> 4) : uint8_t(v & 0x0F));
            if (pixel & 1 && ++offset == 0) next_bank();
        }
        board_outcome expected = outcome();

        start_packed();
        std::vector<uint8_t> got_row(c.count);
        read_screen_bytes(c.x, c.y, c.count, got_row.data());
        EXPECT_EQ(got_row, expected_row);
        // Reading must leave the memory as it was, and the latches and the bank as a read for each
        // pixel would leave them.
        expect_same(outcome(), expected);
    }
}

TEST(PackedRows, WritingTakesTheLowFourBitsAndKeepsTheNeighbours) {
    struct packed_write_case {
        uint16_t x, count;
    };
    const packed_write_case cases[] = {{0, 1},  {1, 1},  {0, 8}, {1, 8},   {2, 9},  {3, 16},
                                       {0, 17}, {5, 30}, {6, 7}, {4, 200}, {1, 799}};
    // Bits 4 and 5 are set on purpose: index 1 gives 0x1A, of which the screen may take only 10. A
    // row that let the upper bits through would spoil the pixel sharing the byte.
    auto value = [](uint16_t i) { return uint8_t((i * 7 + 3) % 16 | (i % 3) << 4); };
    for (const packed_write_case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.x) + ", " + std::to_string(c.count) + " pixels");
        start_packed();
        const pc::zeroed_bytes before = vram();
        for (uint16_t i = 0; i < c.count; ++i)
            line_buffer[i] = value(i);
        put_line(0xA000, c.x, 5, 0, c.count, 0);
        // The whole line is checked, not just the pixels written. With x = 1 and one pixel, the
        // high half of byte 2000 becomes 3 and pixel 0 in the low half must keep its old value.
        for (uint32_t x = 0; x < 800; ++x) {
            uint32_t at = 5u * 400 + x / 2;
            uint8_t old = x & 1 ? uint8_t(before[at] >> 4) : uint8_t(before[at] & 0x0F);
            uint8_t expected =
                x >= c.x && x < uint32_t(c.x + c.count) ? value(uint16_t(x - c.x)) & 0x0F : old;
            ASSERT_EQ(x & 1 ? vram()[at] >> 4 : vram()[at] & 0x0F, expected) << "pixel " << x;
        }
    }
}

// The reference for a packed row with a transparent colour: a read and a write of its byte for
// each pixel shown, the offset stepping past a byte after its right pixel.
void packed_pixel_by_pixel(const linear_row_case& c) {
    uint32_t address = uint32_t(c.y) * display_state.line_bytes + c.x / 2;
    banks.cur_bank = int16_t(address >> 16);
    set_bank();
    auto offset = uint16_t(address);
    for (uint16_t i = 0; i < c.count; ++i) {
        uint16_t pixel = uint16_t(c.x + i);
        uint8_t v = c.value(i);
        // A transparent pixel causes no read either, so the latches stay on the byte of the last
        // pixel shown.
        if (v != 5) {
            if (c.translate) v = pixel_map[v];
            uint32_t at = pc::linear(banks.window_segment, offset);
            uint8_t old = pc::peek8(at);
            // The translated value can exceed four bits: 15 becomes 0x15. The cast cuts it to 0x50
            // for a right pixel and the mask to 0x05 for a left one, and the other half of the
            // byte is kept.
            pc::poke8(at, pixel & 1 ? uint8_t((old & 0x0F) | v << 4)
                                    : uint8_t((old & 0xF0) | (v & 0x0F)));
        }
        if (pixel & 1 && ++offset == 0) next_bank();
    }
}

TEST(PackedRows, TransparentRowsLeaveTheBoardAsPixelByPixelWrites) {
    // The bank ends after pixel 671 of row 163. The case with 799 pixels shows its last one at
    // pixel 600, so the step to bank 1 comes within the transparent rest of the row.
    const linear_row_case cases[] = {
        {"shown and transparent pixels, translated", 11, 5, 60,
         [](uint16_t i) { return uint8_t(i % 7 < 2 ? 5 : i % 16); }, 1},
        {"shown and transparent pixels as they are", 10, 5, 60,
         [](uint16_t i) { return uint8_t(i % 7 < 2 ? 5 : i % 16); }, 0},
        {"ending on a left pixel", 10, 5, 31, [](uint16_t i) { return uint8_t(i % 3 ? i : 5); }, 1},
        {"across the bank boundary", 601, 163, 150,
         [](uint16_t i) { return uint8_t(i % 5 ? i % 16 : 5); }, 1},
        {"transparent from before the bank boundary on", 1, 163, 799,
         [](uint16_t i) { return uint8_t(i < 600 ? i % 13 : 5); }, 1},
        {"shown up to the end of the bank on a right pixel", 600, 163, 72,
         [](uint16_t) { return uint8_t(3); }, 1},
        {"one right pixel", 13, 5, 1, [](uint16_t) { return uint8_t(7); }, 1},
        {"every pixel transparent, across the boundary", 660, 163, 40,
         [](uint16_t) { return uint8_t(5); }, 1},
    };
    for (const linear_row_case& c : cases) {
        SCOPED_TRACE(c.name);
        start_packed();
        picture_info.transparent = 1;
        picture_info.transparent_index = 5;
        packed_pixel_by_pixel(c);
        board_outcome expected = outcome();

        start_packed();
        picture_info.transparent = 1;
        picture_info.transparent_index = 5;
        fill_row(c.count, c.value);
        put_line(0xA000, c.x, c.y, 0, c.count, c.translate);
        expect_same(outcome(), expected);
    }
}

// ---- scaled rows of every pixel size ----------------------------------------------------------

// Byte k of source pixel i: every pixel and every byte of it differs from its neighbours.
uint8_t source_byte(uint32_t i, uint16_t k) {
    // Neighbouring pixels differ by 5 and the bytes of one pixel by 77, so a shift by a pixel or
    // by a byte shows up. Byte 1 of pixel 2 is 10 + 77 + 1 = 88.
    return uint8_t(i * 5 + k * 77 + 1);
}

// The source pixel of target pixel j, as the accumulator hands them out: shrinking keeps the
// pixel at which the running sum of the scale passes a whole million; enlarging runs from the
// row's end, source pixel i taking the targets between the sums before and after it.
uint32_t source_of(uint32_t j, uint32_t count, uint64_t scale) {
    if (scale < 1000000) {
        // With scale 468750 the sums are 0.47, 0.94 and 1.41, so target 0 takes source pixel 2 and
        // target 1 takes pixel 4. The loop has no upper bound: the scale must not be 0.
        for (uint32_t i = 0;; ++i)
            if ((i + 1) * scale / 1000000 > j) return i;
    }
    uint64_t total = count * scale / 1000000;
    // With 37 pixels at 1500000 the total is 55. Source pixel 36 starts at 55 - 1 = 54 and pixel
    // 35 at 55 - 3 = 52, so they cover one target and two. At i = 0 the start is 0, which ends the
    // search for any j.
    for (uint32_t i = count; i-- > 0;)
        if (total - (count - i) * scale / 1000000 <= j) return i;
    return 0;
}

TEST(ScaledRows, EveryPixelSizeWidensAndNarrowsByTheAccumulator) {
    struct scale_case {
        uint32_t scale;
        uint16_t count;
    };
    // The scale counts in millionths, so 1000000 keeps the size. At 999999, 50 pixels give 49 and
    // the one lost is the first, because its sum stays just below a whole.
    const scale_case scales[] = {{1000000, 40},  {1500000, 37}, {2000000, 20}, {2718281, 29},
                                 {20000000, 9},  {468750, 90},  {999999, 50},  {333333, 61},
                                 {7300000, 700}, // cut at the end of line_buffer
                                 {7999999, 600}, {8000000, 40}, {12500000, 40}};
    const uint8_t classes[] = {1, 3, 4, 5}; // 8-bit, 16-bit, 24-bit and 32-bit pixels
    for (uint8_t kind : classes)
        for (scale_case c : scales) {
            SCOPED_TRACE("kind " + std::to_string(kind) + ", scale " + std::to_string(c.scale));
            start_shipped();
            detect_adapter();
            // The entry is copied so that its kind can be changed for this case without touching
            // the mode table.
            mode_entry e = mode_block.modes256[3];
            e.kind = kind;
            apply(e, c.count, 1);
            uint16_t b = display_state.bytes_pp;
            // The product needs 64 bits: 700 pixels at 7300000 make 5110000000, which is past the
            // 32-bit range.
            uint32_t total = uint32_t(uint64_t(c.count) * c.scale / 1000000);
            // A row too long for line_buffer is cut to whole pixels. source_of still counts from
            // the uncut total, so what is compared is the left part of the full row.
            uint32_t shown = std::min<uint32_t>(total, line_buffer_size / b);
            // These fields are set after apply so that they replace the sizes it worked out for an
            // unscaled picture.
            display_state.shown_w = uint16_t(shown);
            display_state.shown_h = display_state.rows_held = 200;
            display.scale = c.scale;
            display.scaling = 1;
            display.first_row = 1;
            pc::arena_answer frame = pc::arena_allocate(uint16_t(shown * b / 16 + 1));
            ASSERT_EQ(frame.error, 0);
            for (uint16_t i = 0; i < c.count; ++i)
                for (uint16_t k = 0; k < b; ++k)
                    line_buffer[i * b + k] = source_byte(i, k);
            // Translation is off, since the bytes of wider pixels have to arrive exactly as
            // source_byte made them.
            put_line(frame.segment, 0, 0, 1, c.count, 0);
            uint32_t at = pc::linear(frame.segment, 0);
            for (uint32_t j = 0; j < shown; ++j)
                for (uint16_t k = 0; k < b; ++k)
                    ASSERT_EQ(pc::peek8(at + j * b + k),
                              source_byte(source_of(j, c.count, c.scale), k))
                        << "pixel " << j << " byte " << k;
        }
}

// ---- translated and doubled rows --------------------------------------------------------------

TEST(PreparedRows, TranslationAndDoublingInEveryLength) {
    struct prepare_case {
        uint16_t count;
        int16_t translate, doubled;
        bool identity; // pixel_map as at start-up, else reversed
    };
    // The short counts exercise the rows that end in odd remainders. With doubling, 2049 pixels
    // are one more than fit, so the last one is dropped and 4096 bytes are shown.
    const prepare_case cases[] = {
        {1, 1, 1, false},    {3, 1, 1, false},   {4, 0, 1, false},    {5, 1, 0, false},
        {7, 1, 1, false},    {8, 1, 0, false},   {9, 1, 1, false},    {17, 1, 1, true},
        {250, 1, 1, false},  {251, 1, 0, true},  {1000, 0, 1, false}, {2049, 1, 1, false},
        {4096, 1, 0, false}, {4095, 1, 0, true},
    };
    for (const prepare_case& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count) + (c.translate ? ", translated" : "") +
                     (c.doubled ? ", doubled" : ""));
        start_shipped();
        detect_adapter();
        apply(mode_block.modes256[3], 4096, 1);
        display_state.shown_w = 4096;
        display.double_size = c.doubled;
        if (!c.identity)
            for (int i = 0; i < 256; ++i)
                pixel_map[i] = uint8_t(255 - i);
        pc::arena_answer frame = pc::arena_allocate(4096 / 16);
        ASSERT_EQ(frame.error, 0);
        uint32_t at = pc::linear(frame.segment, 0);
        // A known filler lets the loop below see a write past the end of the row.
        pc::fill_block(at, 0x55, 4096);
        fill_row(c.count, [](uint16_t i) { return uint8_t(i * 13 + i / 256); });
        put_line(frame.segment, 0, 0, 1, c.count, c.translate);
        // Doubling keeps at most half of line_buffer.
        uint32_t kept = c.doubled ? std::min<uint32_t>(c.count, 2048) : c.count;
        uint32_t shown = c.doubled ? kept * 2 : kept;
        // Three pixels doubled with the reversed map give 255, 255, 242, 242, 229, 229, and from
        // byte 6 on the filler must still be there.
        for (uint32_t x = 0; x < 4096; ++x) {
            uint8_t expected = 0x55;
            if (x < shown) {
                auto i = uint16_t(c.doubled ? x / 2 : x);
                expected = uint8_t(i * 13 + i / 256);
                if (c.translate && !c.identity) expected = uint8_t(255 - expected);
            }
            ASSERT_EQ(pc::peek8(at + x), expected) << "byte " << x;
        }
    }
}

TEST(PlanarRows, WholeBytesTakeTheLowFourBitsOfEveryPixel) {
    start_shipped();
    detect_adapter();
    show(mode_block.modes16[2], 800, 600);
    banks.planar_pending = 1;
    fill_board();
    // Every colour in every position of a byte, with high bits the planes do not take.
    auto value = [](uint16_t i) { return uint8_t((i * 5 + i / 16) % 16 | (i % 3) << 5); };
    for (uint16_t i = 0; i < 256; ++i)
        line_buffer[i] = value(i);
    // x = 16 and 256 pixels make 32 whole bytes with no part byte at either end. Translation is
    // off, so the high bits reach the row code.
    put_line(0xA000, 16, 30, 0, 256, 0);
    uint32_t address = 30u * 100 + 2;
    for (uint16_t i = 0; i < 256; ++i) {
        uint32_t byte = address + i / 8;
        uint8_t v = 0;
        for (int p = 0; p < 4; ++p)
            if (pc::vga::plane_byte(byte, p) & (0x80 >> (i % 8))) v = uint8_t(v | 1 << p);
        // Index 1 holds 0x25 and must read back as 5.
        ASSERT_EQ(v, value(i) & 0x0F) << "pixel " << i;
    }
}

// ---- text rows --------------------------------------------------------------------------------

TEST(TextRows, EachGlyphBitCoversItsWidenedPixelsInEveryCellWidth) {
    struct text_case {
        uint8_t kind; // 0 or 1: one byte a pixel; 2: 15-bit; 5: 32-bit
        uint16_t width;
        uint8_t cell_width, cell_height;
        int16_t transparent;
    };
    // Most of these rows are too narrow for the six characters: 60 pixels hold five cells of 12,
    // and 7 pixels cut the first cell short. The 64-pixel row has room for eight cells, so the
    // last two must be background.
    const text_case cases[] = {
        {1, 64, 8, 16, 0},  {1, 60, 12, 16, 0}, {1, 100, 20, 35, 0}, {1, 45, 3, 16, 0},
        {1, 90, 24, 48, 1}, {1, 7, 8, 16, 0},   {2, 40, 16, 16, 0},  {5, 33, 11, 20, 0},
    };
    const uint8_t text[] = {'A', 'g', 0xDB, '%', 'W', 0x01};
    for (const text_case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + ", cell width " +
                     std::to_string(c.cell_width));
        start_shipped();
        detect_adapter();
        mode_entry e = mode_block.modes256[3];
        e.kind = c.kind;
        apply(e, c.width, 100);
        uint16_t b = display_state.bytes_pp;
        pc::arena_answer frame = pc::arena_allocate(uint16_t(c.width * b * 100 / 16 + 1));
        ASSERT_EQ(frame.error, 0);
        uint32_t at = pc::linear(frame.segment, 0);
        pc::fill_block(at, 0x55, size_t(c.width) * b * 100);
        text_grid grid;
        grid.segment = frame.segment;
        grid.to_memory = 1;
        // Two rows are left free above the text and must keep the filler.
        grid.top = 2;
        grid.width = c.width;
        grid.cell_width = c.cell_width;
        grid.cell_height = c.cell_height;
        grid.foreground = 9;
        grid.background = 3;
        grid.transparent = c.transparent;
        draw_text_line(grid, text, 6);

        uint16_t repeat = std::max(1, c.cell_height / 16);
        // A height of 35 repeats each font row twice, which makes 32 rows, and the three below are
        // expected as background. The unary plus turns the 8-bit height into an int so that
        // std::max gets two equal types.
        uint16_t rows =
            c.transparent ? uint16_t(16 * repeat) : uint16_t(std::max(16, +c.cell_height));
        // The glyph widens by whole steps: a 20-pixel cell doubles the bits and leaves 4 pixels of
        // background. The minimum of 1 covers a 3-pixel cell, which shows the first three bits.
        uint16_t scale = std::max(1, c.cell_width / 8);
        // One value is expected in all bytes of a pixel, so a 15-bit pixel in the text colour is
        // 0x7F in both of its bytes.
        uint8_t ink = b == 1 ? 9 : c.kind == 2 ? 0x7F : 0xFF;
        for (uint16_t y = 0; y < rows + 2; ++y)
            for (uint16_t x = 0; x < c.width; ++x) {
                uint8_t expected = 0x55;
                if (y >= 2 && y < rows + 2) {
                    // A pixel without a glyph bit is expected to hold the background in the
                    // transparent case as well.
                    expected = 3;
                    uint16_t font_row = uint16_t((y - 2) / repeat);
                    uint16_t cell = uint16_t(x / c.cell_width);
                    // In 20-pixel cells x = 27 is pixel 7 of cell 1, which is glyph bit 3. x = 37
                    // gives bit 8, past the glyph, and stays background.
                    uint16_t bit = uint16_t(x % c.cell_width / scale);
                    // The limits are tested first because they guard the indexing of text and of
                    // the font that follows.
                    if (font_row < 16 && cell < 6 && bit < 8 &&
                        pc::vga::font_8x16[size_t(text[cell]) * 16 + font_row] & (0x80 >> bit))
                        expected = ink;
                }
                for (uint16_t k = 0; k < b; ++k)
                    ASSERT_EQ(pc::peek8(at + (uint32_t(y) * c.width + x) * b + k), expected)
                        << "pixel " << x << ", row " << y << ", byte " << k;
            }
    }
}

} // namespace
