#include "platform/clock.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/svga/chipset.h"
#include "platform/vga/font.h"
#include "platform/vga/vga.h"

#include "vga_ports.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t card_memory = 256 * 1024;
constexpr uint32_t plane_bytes = card_memory / 4;
constexpr uint32_t a000 = 0xA0000;

using namespace vga_ports;

// Video memory interleaves the planes: byte p of each group of four belongs to plane p. Address
// 162 of plane 1 is vram byte 649.
uint8_t plane(int p, uint32_t address) {
    return pc::vga::card().vram[address * 4 + uint32_t(p)];
}

class VgaCard : public ::testing::Test {
  protected:
    // Tests write only the registers they care about, so they count on the values this reset
    // leaves in the others. Virtual time makes the retrace test independent of the host's speed.
    void SetUp() override {
        pc::reset_memory();
        pc::release_all_ports();
        pc::clock_reset(pc::time_source::virtual_time);
        pc::vga::reset(card_memory);
        pc::svga::select_chipset(0);
    }

    // The memory registers of the 16-colour planar modes: sequential planes, all four written,
    // the 64 KB map at A0000h, write mode 0 with no set/reset, replace, all bits.
    static void planar_mode() {
        sequencer(0x02, 0x0F);
        // Bit 2 turns odd/even addressing off and bit 3, clear, keeps chain-4 off; only then does
        // a CPU address reach the same offset in each plane.
        sequencer(0x04, 0x06);
        // Bit 0 selects graphics, and bits 2-3 hold 1 for the 64 KB map at A0000h.
        graphics(0x06, 0x05);
        graphics(0x05, 0x00);
        graphics(0x01, 0x00);
        graphics(0x03, 0x00);
        graphics(0x08, 0xFF);
    }
};

// The CPU's accesses to video memory on both paths of the card: single reads and writes through
// the registers, and reads and writes of blocks (here blocks of one or two bytes) through the
// block paths, which must give the same results.
enum class cpu_path { registers, blocks };

class VgaMemory : public VgaCard, public ::testing::WithParamInterface<cpu_path> {
  protected:
    void SetUp() override {
        VgaCard::SetUp();
        blocks = GetParam() == cpu_path::blocks;
        pc::vga::set_block_paths(blocks);
    }
    void TearDown() override { pc::vga::set_block_paths(true); }

    // Static because the helpers below are static; SetUp assigns it again for every test, so no
    // value carries over.
    static inline bool blocks = false;

    static void store(uint32_t address, uint8_t value) {
        if (blocks)
            pc::write_block(address, &value, 1);
        else
            pc::poke8(address, value);
    }
    static uint8_t load(uint32_t address) {
        uint8_t value = 0;
        if (blocks)
            pc::read_block(address, &value, 1);
        else
            value = pc::peek8(address);
        return value;
    }
    static void store16(uint32_t address, uint16_t value) {
        // Low byte first, the order in which poke16 is expected to store a word, so both paths
        // write the same two bytes.
        const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
        if (blocks)
            pc::write_block(address, bytes, 2);
        else
            pc::poke16(address, value);
    }
    static uint16_t load16(uint32_t address) {
        uint8_t bytes[2] = {};
        if (!blocks) return pc::peek16(address);
        pc::read_block(address, bytes, 2);
        return uint16_t(bytes[0] | bytes[1] << 8);
    }

    // Writes one byte into each plane through the map mask.
    static void fill_planes(uint32_t offset, const std::array<uint8_t, 4>& bytes) {
        // Only plane p is open in each pass. The bytes arrive unchanged only with write mode 0 and
        // no set/reset, rotation or bit mask in force, so planar_mode has to come first.
        for (int p = 0; p < 4; ++p) {
            sequencer(0x02, uint8_t(1 << p));
            store(a000 + offset, bytes[size_t(p)]);
        }
        // Leaves all four planes open, whatever the map mask was before.
        sequencer(0x02, 0x0F);
    }
};

INSTANTIATE_TEST_SUITE_P(Paths, VgaMemory, ::testing::Values(cpu_path::registers, cpu_path::blocks),
                         [](const auto& info) {
                             return info.param == cpu_path::blocks ? "blocks" : "registers";
                         });

TEST_P(VgaMemory, WriteMode2SetsTheMaskedBitInThePlanesOfTheColour) {
    planar_mode();
    fill_planes(5, {0x81, 0x81, 0x81, 0x81});
    graphics(0x05, 0x02);
    graphics(0x08, 0x20); // pixel 2 of the byte
    load(a000 + 5);       // loads the latches
    store(a000 + 5, 0x0B);
    const std::array<uint8_t, 4> expected{0xA1, 0xA1, 0x81, 0xA1};
    graphics(0x05, 0x00);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(plane(p, 5), expected[size_t(p)]) << "plane " << p;
        graphics(0x04, uint8_t(p)); // read map select
        EXPECT_EQ(load(a000 + 5), expected[size_t(p)]) << "read map " << p;
    }
    EXPECT_EQ(plane(0, 4), 0);
    EXPECT_EQ(plane(0, 6), 0);
}

// One setting of the graphics controller for a single write; rotate_function holds the rotate
// count in bits 0-2 and the logical function in bits 3-4.
struct write_mode_0_case {
    const char* name;
    uint8_t enable_set_reset, set_reset, rotate_function, bit_mask, value;
    std::array<uint8_t, 4> expected; // planes 0-3 over latches of 0Fh
};

TEST_P(VgaMemory, WriteMode0CombinesSetResetFunctionAndBitMask) {
    const write_mode_0_case cases[] = {
        {"set/reset in planes 0-2, data in plane 3",
         0x07,
         0x05,
         0x00,
         0xF0,
         0xCC,
         {0xFF, 0x0F, 0xFF, 0xCF}},
        {"no set/reset: the byte in every plane",
         0x00,
         0x00,
         0x00,
         0xFF,
         0x3C,
         {0x3C, 0x3C, 0x3C, 0x3C}},
        {"rotated by 4 and ANDed with the latches",
         0x00,
         0x00,
         0x0C,
         0xFF,
         0x3C,
         {0x03, 0x03, 0x03, 0x03}},
        {"XOR of set/reset with the latches under the mask",
         0x0F,
         0x03,
         0x18,
         0x3C,
         0x00,
         {0x33, 0x33, 0x0F, 0x0F}},
    };
    for (const write_mode_0_case& c : cases) {
        SCOPED_TRACE(c.name);
        planar_mode();
        fill_planes(100, {0x0F, 0x0F, 0x0F, 0x0F});
        graphics(0x01, c.enable_set_reset);
        graphics(0x00, c.set_reset);
        graphics(0x03, c.rotate_function);
        graphics(0x08, c.bit_mask);
        load(a000 + 100);
        store(a000 + 100, c.value);
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(plane(p, 100), c.expected[size_t(p)]) << p;
    }
}

struct latch_write_case {
    const char* name;
    uint8_t write_mode, map_mask, set_reset, rotate_function, bit_mask, value;
    std::array<uint8_t, 4> expected; // planes 0-3 over latches of 12h, 34h, 0Fh, F0h
};

TEST_P(VgaMemory, WriteModes12And3WorkAgainstTheLatches) {
    const latch_write_case cases[] = {
        {"mode 1 copies the latches", 1, 0x0F, 0x00, 0x00, 0xFF, 0x00, {0x12, 0x34, 0x0F, 0xF0}},
        {"mode 1 ignores bit mask and function",
         1,
         0x0F,
         0x00,
         0x18,
         0x0F,
         0xFF,
         {0x12, 0x34, 0x0F, 0xF0}},
        {"mode 1 in the planes of the map mask",
         1,
         0x05,
         0x00,
         0x00,
         0xFF,
         0x00,
         {0x12, 0x00, 0x0F, 0x00}},
        {"mode 2 ANDs the colour bits with the latches",
         2,
         0x0F,
         0x00,
         0x08,
         0xFF,
         0x05,
         {0x12, 0x00, 0x0F, 0x00}},
        {"mode 2 XORs under the bit mask",
         2,
         0x0F,
         0x00,
         0x18,
         0x3C,
         0x0A,
         {0x12, 0x08, 0x0F, 0xCC}},
        {"mode 3: set/reset through bit mask AND the byte",
         3,
         0x0F,
         0x05,
         0x00,
         0xF0,
         0x3C,
         {0x32, 0x04, 0x3F, 0xC0}},
        {"mode 3 with the byte rotated by 4",
         3,
         0x0F,
         0x05,
         0x04,
         0xF0,
         0x3C,
         {0xD2, 0x34, 0xCF, 0x30}},
    };
    for (const latch_write_case& c : cases) {
        SCOPED_TRACE(c.name);
        planar_mode();
        fill_planes(20, {0x12, 0x34, 0x0F, 0xF0});
        fill_planes(40, {0x00, 0x00, 0x00, 0x00});
        graphics(0x00, c.set_reset);
        graphics(0x03, c.rotate_function);
        graphics(0x08, c.bit_mask);
        graphics(0x05, c.write_mode);
        sequencer(0x02, c.map_mask);
        load(a000 + 20); // the latches
        store(a000 + 40, c.value);
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(plane(p, 40), c.expected[size_t(p)]) << p;
    }
}

TEST_P(VgaMemory, ReadMode1ComparesEveryPlaneWithTheColour) {
    planar_mode();
    fill_planes(7, {0xF0, 0xCC, 0x00, 0xFF});
    graphics(0x05, 0x08);
    graphics(0x02, 0x0B); // colour 1011b
    graphics(0x07, 0x0F);
    // Only bits 7 and 6 read 1, 1, 0, 1 in planes 0-3.
    EXPECT_EQ(load(a000 + 7), 0xC0);
    graphics(0x07, 0x01); // only plane 0 matters
    EXPECT_EQ(load(a000 + 7), 0xF0);
}

TEST_P(VgaMemory, Chain4AddressesVideoMemoryByteForByteThroughTheWindows) {
    sequencer(0x02, 0x0F);
    sequencer(0x04, 0x0E);
    graphics(0x05, 0x40);
    graphics(0x06, 0x05);
    store(a000 + 0x1234, 0x5A);
    EXPECT_EQ(pc::vga::card().vram[0x1234], 0x5A);
    EXPECT_EQ(load(a000 + 0x1234), 0x5A);
    // The map mask still gates the plane a chain-4 byte belongs to (address AND 3).
    sequencer(0x02, 0x0E);
    store(a000 + 0x1234, 0x11);
    store(a000 + 0x1235, 0x22);
    EXPECT_EQ(pc::vga::card().vram[0x1234], 0x5A) << "plane 0 is masked";
    EXPECT_EQ(pc::vga::card().vram[0x1235], 0x22);
    // A bank the chipset selected: offset 0 of the write window reaches 128 KB.
    pc::vga::card().write_base[0] = 0x20000;
    store(a000 + 3, 0x77);
    EXPECT_EQ(pc::vga::card().vram[0x20003], 0x77);
    EXPECT_EQ(load(a000 + 3), 0) << "the read window stays at bank 0";
}

TEST_P(VgaMemory, OddEvenPutsCharactersInPlane0AndAttributesInPlane1) {
    sequencer(0x02, 0x03);
    sequencer(0x04, 0x02);
    graphics(0x05, 0x10);
    graphics(0x06, 0x0E);
    graphics(0x08, 0xFF);
    store16(0xB8000 + 2 * 81, 0x1E41); // 'A' in yellow on blue at row 1, column 1
    EXPECT_EQ(plane(0, 162), 0x41);
    EXPECT_EQ(plane(1, 162), 0x1E);
    EXPECT_EQ(plane(2, 162), 0);
    EXPECT_EQ(load16(0xB8000 + 162), 0x1E41);
    EXPECT_EQ(load(0xA0000), 0xFF) << "A0000h is outside the text map";
}

// Select 0 maps 128 KB from A0000h, so B0010h lands at 10010h; the others map 64 KB at A0000h, or
// 32 KB at B0000h or B8000h.
struct map_case {
    uint8_t select; // GC 06h bits 2-3
    uint32_t address;
    int64_t vram_byte; // where the byte lands; -1: outside the map
};

TEST_P(VgaMemory, MemoryMapSelectDecidesWhichAddressesReachVideoMemory) {
    const map_case cases[] = {
        {0, 0xA0010, 0x10}, {0, 0xB0010, 0x10010}, {1, 0xA0010, 0x10},
        {1, 0xB0010, -1},   {2, 0xB0010, 0x10},    {2, 0xB8010, -1},
        {2, 0xA0010, -1},   {3, 0xB8010, 0x10},    {3, 0xB0010, -1},
    };
    for (const map_case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "map " << int(c.select) << " at " << std::hex << c.address);
        pc::vga::reset(card_memory);
        sequencer(0x02, 0x0F);
        sequencer(0x04, 0x0E);
        graphics(0x06, uint8_t(c.select << 2 | 1));
        store(c.address, 0x99);
        size_t written = 0;
        for (uint8_t b : pc::vga::card().vram)
            written += b != 0;
        if (c.vram_byte < 0) {
            EXPECT_EQ(written, 0u);
            EXPECT_EQ(load(c.address), 0xFF);
        } else {
            EXPECT_EQ(written, 1u);
            EXPECT_EQ(pc::vga::card().vram[size_t(c.vram_byte)], 0x99);
            EXPECT_EQ(load(c.address), 0x99);
        }
    }
}

TEST_P(VgaMemory, MemoryIsClosedWhileRamEnableIsClear) {
    sequencer(0x02, 0x0F);
    sequencer(0x04, 0x0E);
    graphics(0x06, 0x05);
    store(a000, 0x42);
    pc::outp(0x3C2, 0x65);
    EXPECT_EQ(load(a000), 0xFF);
    store(a000, 0x43);
    pc::outp(0x3C2, 0x67);
    EXPECT_EQ(load(a000), 0x42);
}

TEST_P(VgaMemory, AddressesPastVideoMemoryWrapInsideIt) {
    // Bank bases far past the board's memory in both layouts; memory around the video range
    // must stay untouched.
    auto& c = pc::vga::card();
    auto far_banks = [&c] {
        c.write_base = {0xFFFFFFF0u, 0x7FFF0000u};
        c.read_base = c.write_base;
    };
    store(0x9FFFF, 0x11);
    sequencer(0x02, 0x0F);
    sequencer(0x04, 0x0E); // chain-4: vram bytes
    graphics(0x06, 0x01);  // 128 KB map: both windows
    far_banks();
    store(a000 + 0x20, 0x21);
    EXPECT_EQ(c.vram[(0xFFFFFFF0u + 0x20) % card_memory], 0x21);
    for (uint32_t a = 0xA0000; a < 0xC0000; a += 0x101)
        store(a, 0x5A);

    sequencer(0x04, 0x06); // planar: plane bytes
    graphics(0x05, 0x00);
    graphics(0x08, 0xFF);
    far_banks();
    store(0xB0000 + 0xFFFF, 0x33);
    uint32_t plane_address = (0x7FFF0000u + 0xFFFF) % plane_bytes;
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(plane(p, plane_address), 0x33);
    for (uint32_t a = 0xA0000; a < 0xC0000; a += 0x103) {
        load(a);
        store(a, 0xA5);
    }
    EXPECT_EQ(load(0x9FFFF), 0x11);
    EXPECT_EQ(load(0xC0000), 0);
    EXPECT_EQ(c.vram.size(), card_memory);
}

// A register state of the card and a run of CPU bytes that a block read and write go over.
struct block_case {
    const char* name;
    uint8_t map_mask, memory_mode, gc_mode, gc_misc;
    uint8_t set_reset, enable_set_reset, rotate, bit_mask, read_map;
    uint32_t address;                         // the run's first CPU address (300 bytes)
    std::array<uint32_t, 2> base{0, 0x10000}; // read and write bases of the two windows
    uint8_t misc = 0x67;
    uint32_t memory = card_memory;
};

struct block_result {
    pc::zeroed_bytes vram;
    std::vector<uint8_t> read, below; // below: conventional memory under A0000h
    std::array<uint8_t, 4> latch{};
};

// A fresh card with the registers of `c`; its video memory is clear.
void set_up_block_case(const block_case& c, bool block_paths) {
    pc::reset_memory();
    pc::release_all_ports();
    pc::vga::reset(c.memory);
    pc::svga::select_chipset(0);
    pc::vga::set_block_paths(block_paths);
    sequencer(0x02, c.map_mask);
    sequencer(0x04, c.memory_mode);
    graphics(0x00, c.set_reset);
    graphics(0x01, c.enable_set_reset);
    graphics(0x03, c.rotate);
    graphics(0x04, c.read_map);
    graphics(0x05, c.gc_mode);
    graphics(0x06, c.gc_misc);
    graphics(0x08, c.bit_mask);
    pc::outp(0x3C2, c.misc);
    pc::vga::device_card().read_base = c.base;
    pc::vga::device_card().write_base = c.base;
}

block_result run_block(const block_case& c, bool block_paths) {
    set_up_block_case(c, block_paths);
    auto& card = pc::vga::card();
    for (size_t i = 0; i < card.vram.size(); ++i)
        card.vram[i] = uint8_t(i * 37 + (i >> 9));
    card.latch = {0x5A, 0xC3, 0x0F, 0xF0};
    std::vector<uint8_t> run(300);
    for (size_t i = 0; i < run.size(); ++i)
        run[i] = uint8_t(i * 11 + 1);
    pc::write_block(c.address, run.data(), run.size());
    block_result r;
    r.read.resize(run.size());
    pc::read_block(c.address + 7, r.read.data(), r.read.size());
    r.vram = card.vram;
    r.latch = card.latch;
    r.below.resize(0x100);
    pc::read_block(a000 - 0x100, r.below.data(), r.below.size());
    pc::vga::set_block_paths(true);
    return r;
}

TEST(VgaBlocks, ABlockGivesWhatItsBytesOneByOneGive) {
    const uint32_t far = 0xFFFFFF00u;
    const block_case cases[] = {
        // name, map mask, seq 04h, GC 05h, GC 06h, set/reset, enable, rotate, bit mask, read map
        {"chain-4, all planes", 0x0F, 0x0E, 0x40, 0x05, 0, 0, 0, 0xFF, 0, 0xA1234},
        {"chain-4 across the two windows",
         0x0F,
         0x0E,
         0x40,
         0x01,
         0,
         0,
         0,
         0xFF,
         0,
         0xAFF80,
         {0x30000, 0x8000}},
        {"chain-4, plane 0 masked", 0x0E, 0x0E, 0x40, 0x05, 0, 0, 0, 0xFF, 0, 0xA0100},
        {"chain-4, window past 4 GB",
         0x0F,
         0x0E,
         0x40,
         0x05,
         0,
         0,
         0,
         0xFF,
         0,
         0xA0000,
         {far, far}},
        {"chain-4 through the end of the map", 0x0F, 0x0E, 0x40, 0x05, 0, 0, 0, 0xFF, 0, 0xAFF80},
        {"chain-4 from conventional memory on", 0x0F, 0x0E, 0x40, 0x05, 0, 0, 0, 0xFF, 0, 0x9FF80},
        {"chain-4 into the ROM", 0x0F, 0x0E, 0x40, 0x01, 0, 0, 0, 0xFF, 0, 0xBFF80},
        {"planar, write mode 0, plain", 0x0F, 0x06, 0x00, 0x05, 0, 0, 0, 0xFF, 2, 0xA0F00},
        {"planar, two planes", 0x05, 0x06, 0x00, 0x05, 0, 0, 0, 0xFF, 1, 0xA0F00},
        {"planar, set/reset in one plane", 0x0F, 0x06, 0x00, 0x05, 0x0F, 0x02, 0, 0xFF, 1, 0xA0F00},
        {"planar, set/reset outside the map mask", 0x0D, 0x06, 0x00, 0x05, 0x0F, 0x02, 0, 0xFF, 3,
         0xA0F00},
        {"planar, XOR", 0x0F, 0x06, 0x00, 0x05, 0, 0, 0x18, 0xFF, 0, 0xA0F00},
        {"planar, rotated", 0x0F, 0x06, 0x00, 0x05, 0, 0, 0x03, 0xFF, 0, 0xA0F00},
        {"planar, bit mask", 0x0F, 0x06, 0x00, 0x05, 0, 0, 0, 0x3C, 0, 0xA0F00},
        {"planar, write mode 1", 0x0F, 0x06, 0x01, 0x05, 0, 0, 0, 0xFF, 0, 0xA0F00},
        {"planar, write mode 2", 0x0F, 0x06, 0x02, 0x05, 0, 0, 0, 0xFF, 0, 0xA0F00},
        {"planar, write mode 3", 0x0F, 0x06, 0x03, 0x05, 0x0A, 0, 0, 0xFF, 0, 0xA0F00},
        {"planar, read mode 1", 0x0F, 0x06, 0x08, 0x05, 0, 0, 0, 0xFF, 0, 0xA0F00},
        {"planar, window past the plane size",
         0x0F,
         0x06,
         0x00,
         0x05,
         0,
         0,
         0,
         0xFF,
         0,
         0xAFF80,
         {0x1FFF0, 0x7FFF0000u}},
        {"odd/even text", 0x03, 0x02, 0x10, 0x0E, 0, 0, 0, 0xFF, 0, 0xB8000},
        {"odd/even from an odd address, every plane", 0x0F, 0x02, 0x10, 0x0E, 0, 0, 0, 0xFF, 0,
         0xB8001},
        {"odd/even with set/reset", 0x03, 0x02, 0x10, 0x0E, 0x0F, 0x01, 0, 0xFF, 0, 0xB8000},
        {"odd/even text out of the map", 0x03, 0x02, 0x10, 0x0E, 0, 0, 0, 0xFF, 0, 0xB7F80},
        {"RAM disabled", 0x0F, 0x0E, 0x40, 0x05, 0, 0, 0, 0xFF, 0, 0xA0000, {0, 0x10000}, 0x65},
        // 10006h bytes: planes of 4001h bytes, so the last plane byte of the planes is even.
        {"planar, wrapping in planes of an odd size",
         0x0F,
         0x06,
         0x00,
         0x05,
         0,
         0,
         0,
         0xFF,
         0,
         0xA0000,
         {0x3FF0, 0x3FF0},
         0x67,
         0x10006},
        {"odd/even text, wrapping in planes of an odd size",
         0x03,
         0x02,
         0x10,
         0x0E,
         0,
         0,
         0,
         0xFF,
         0,
         0xB8000,
         {0x3FF0, 0x3FF0},
         0x67,
         0x10006},
        {"odd/even from an odd address, wrapping in planes of an odd size",
         0x0F,
         0x02,
         0x10,
         0x0E,
         0,
         0,
         0,
         0xFF,
         0,
         0xB8001,
         {0x3FF1, 0x3FF1},
         0x67,
         0x10006},
    };
    for (const block_case& c : cases) {
        SCOPED_TRACE(c.name);
        block_result bytes = run_block(c, false);
        block_result block = run_block(c, true);
        EXPECT_EQ(block.vram, bytes.vram);
        EXPECT_EQ(block.read, bytes.read);
        EXPECT_EQ(block.latch, bytes.latch);
        EXPECT_EQ(block.below, bytes.below);
    }
}

// The block paths that put CPU bytes into video memory as they are pass over zero bytes bound
// for pages still clear.  Over clear memory, over memory written before, and over memory cleared
// again after writes, they give the video memory, the bytes read back and the latches of the
// register path; and what they wrote, a clear takes away.
TEST(VgaBlocks, ZeroBytesOverClearVideoMemoryGiveWhatTheRegisterPathGives) {
    const block_case cases[] = {
        // name, map mask, seq 04h, GC 05h, GC 06h, set/reset, enable, rotate, bit mask, read map
        {"chain-4, all planes", 0x0F, 0x0E, 0x40, 0x05, 0, 0, 0, 0xFF, 0, 0xA0003},
        // Across the two windows and the end of video memory.
        {"chain-4, wrapping", 0x0F, 0x0E, 0x40, 0x01, 0, 0, 0, 0xFF, 0, 0xAC003, {0x30000, 0x8000}},
        {"planar, write mode 0, plain", 0x0F, 0x06, 0x00, 0x05, 0, 0, 0, 0xFF, 2, 0xA0003},
        {"planar, two planes", 0x05, 0x06, 0x00, 0x05, 0, 0, 0, 0xFF, 1, 0xA0003},
        {"planar, wrapping", 0x0F, 0x06, 0x00, 0x05, 0, 0, 0, 0xFF, 0, 0xA0003, {0xFFF0, 0xFFF0}},
        {"odd/even from an odd address, every plane", 0x0F, 0x02, 0x10, 0x0E, 0, 0, 0, 0xFF, 0,
         0xB8001},
        {"odd/even text", 0x03, 0x02, 0x10, 0x0E, 0, 0, 0, 0xFF, 0, 0xB8000},
        // Planes of 16 KB: the run comes round to the pages it began in.
        {"planar, 16 KB", 0x0F, 0x06, 0x00, 0x05, 0, 0, 0, 0xFF, 0, 0xA0003, {0, 0}, 0x67, 0x10000},
    };
    // 20000 bytes over several pages: zero but for a few islands, one of them a single byte.
    std::vector<uint8_t> islands(20000);
    for (size_t i = 100; i < 200; ++i)
        islands[i] = 0xA5;
    for (size_t i = 5000; i < 5100; ++i)
        islands[i] = uint8_t(i * 11 + 1);
    islands[12345] = 0x81;
    islands[19999] = 0x42;
    std::vector<uint8_t> busy(islands.size());
    for (size_t i = 0; i < busy.size(); ++i)
        busy[i] = uint8_t(i * 7 + 3);
    // Bytes of no zero for more than 16 KB, then zeros.
    std::vector<uint8_t> busy_then_zero(islands.size());
    for (size_t i = 0; i < 16500; ++i)
        busy_then_zero[i] = uint8_t(i % 255 + 1);

    struct stage {
        pc::zeroed_bytes vram;
        std::vector<uint8_t> read;
        std::array<uint8_t, 4> latch{};
    };
    auto run = [&](const block_case& c, bool block_paths) {
        set_up_block_case(c, block_paths);
        const pc::vga::card_state& card = pc::vga::device_card();
        std::vector<stage> stages;
        auto note = [&] {
            stage s{card.vram, std::vector<uint8_t>(islands.size()), {}};
            pc::read_block(c.address, s.read.data(), s.read.size());
            s.latch = card.latch;
            stages.push_back(std::move(s));
        };
        pc::write_block(c.address, islands.data(), islands.size()); // over clear memory
        note();
        pc::vga::clear_video_memory();
        pc::write_block(c.address, busy_then_zero.data(), busy_then_zero.size());
        note();
        pc::vga::clear_video_memory();
        sequencer(0x02, 0x0F);
        pc::write_block(c.address, busy.data(), busy.size());
        sequencer(0x02, c.map_mask);
        pc::write_block(c.address, islands.data(), islands.size()); // over written memory
        note();
        pc::vga::clear_video_memory();
        pc::write_block(c.address, islands.data(), islands.size()); // over memory cleared again
        note();
        pc::vga::clear_video_memory();
        note();
        pc::vga::set_block_paths(true);
        return stages;
    };
    for (const block_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<stage> bytes = run(c, false);
        std::vector<stage> block = run(c, true);
        ASSERT_EQ(block.size(), bytes.size());
        for (size_t i = 0; i < block.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(block[i].vram, bytes[i].vram);
            EXPECT_EQ(block[i].read, bytes[i].read);
            EXPECT_EQ(block[i].latch, bytes[i].latch);
        }
        EXPECT_EQ(std::count(block.back().vram.begin(), block.back().vram.end(), 0),
                  ptrdiff_t(block.back().vram.size()));
        EXPECT_NE(block[0].vram, block.back().vram) << "the islands reach video memory";
    }
}

TEST_F(VgaCard, DacRoundTripWithAutoIncrement) {
    pc::outp(0x3C8, 10);
    EXPECT_EQ(pc::inp(0x3C7), 0) << "DAC state after a write address";
    const uint8_t written[] = {1, 2, 3, 63, 0xFF, 40, 7};
    for (uint8_t v : written)
        pc::outp(0x3C9, v);
    EXPECT_EQ(pc::inp(0x3C8), 12) << "two entries and one component of the third";
    const auto& dac = pc::vga::card().dac;
    EXPECT_EQ(dac[10 * 3], 1);
    EXPECT_EQ(dac[11 * 3 + 1], 0x3F);
    EXPECT_EQ(dac[12 * 3], 0) << "an entry changes only with its blue value";
    pc::outp(0x3C7, 10);
    EXPECT_EQ(pc::inp(0x3C7), 3) << "DAC state after a read address";
    EXPECT_EQ(pc::inp(0x3C8), 11) << "the read address has stepped past the entry it loaded";
    const uint8_t expected[] = {1, 2, 3, 63, 0x3F, 40};
    for (uint8_t v : expected)
        EXPECT_EQ(pc::inp(0x3C9), v);
    EXPECT_EQ(pc::inp(0x3C8), 13);
    pc::outp(0x3C6, 0x0F);
    EXPECT_EQ(pc::inp(0x3C6), 0x0F);
}

TEST_F(VgaCard, DacAddressWrapsFromEntry255ToEntry0) {
    pc::outp(0x3C8, 255);
    for (uint8_t v : {4, 5, 6, 7, 8, 9})
        pc::outp(0x3C9, v);
    const auto& dac = pc::vga::card().dac;
    EXPECT_EQ(dac[255 * 3 + 2], 6);
    EXPECT_EQ(dac[0], 7);
    EXPECT_EQ(dac[2], 9);
    pc::outp(0x3C7, 255);
    EXPECT_EQ(pc::inp(0x3C8), 0);
    for (uint8_t v : {4, 5, 6, 7})
        EXPECT_EQ(pc::inp(0x3C9), v);
}

// The DAC as the BIOS loads it (load_dac) and as the same writes to 3C8h and 3C9h leave it, from
// a DAC in the middle of a read: the entries, the address, the colour register and the state.
struct dac_load_case {
    const char* name;
    uint8_t first;
    size_t entries;
};

struct dac_image {
    std::array<uint8_t, 768> dac;
    std::array<uint8_t, 3> colour;
    uint8_t address, component, state;
    bool operator==(const dac_image&) const = default;
};

TEST_F(VgaCard, LoadingTheDacLeavesItAsItsPortWritesDo) {
    const dac_load_case cases[] = {
        {"all 256 entries", 0, 256}, {"one entry", 200, 1},         {"no entry", 17, 0},
        {"past entry 255", 240, 40}, {"over itself again", 3, 300},
    };
    std::vector<uint8_t> rgb(300 * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t(i * 29 + 3); // bits 6 and 7 too, which the DAC drops
    for (const dac_load_case& c : cases) {
        SCOPED_TRACE(c.name);
        dac_image images[2];
        for (bool ports : {true, false}) {
            auto& card = pc::vga::card();
            for (size_t i = 0; i < card.dac.size(); ++i)
                card.dac[i] = uint8_t(i % 64);
            pc::outp(0x3C7, 9); // a read under way: colour register loaded, one value taken
            pc::inp(0x3C9);
            if (ports) {
                pc::outp(0x3C8, c.first);
                for (size_t i = 0; i < c.entries * 3; ++i)
                    pc::outp(0x3C9, rgb[i]);
            } else {
                pc::vga::load_dac(c.first, rgb.data(), c.entries);
            }
            images[ports] = {card.dac, card.dac_colour, card.dac_address, card.dac_component,
                             card.dac_state};
        }
        EXPECT_TRUE(images[0] == images[1]);
        EXPECT_EQ(images[0].address, uint8_t(c.first + c.entries));
        EXPECT_EQ(images[0].component, 0);
    }
}

TEST_F(VgaCard, PaletteRegistersTakeDataOnlyWhileThePaletteAddressSourceIsClear) {
    attribute(0x03, 0x15);
    pc::inp(0x3DA);
    pc::outp(0x3C0, 0x23); // palette register 3 with the screen using the palette
    pc::outp(0x3C0, 0x3F);
    EXPECT_EQ(pc::vga::card().attr[3], 0x15);
    pc::outp(0x3C0, 0x31); // the overscan register is not locked
    pc::outp(0x3C0, 0x09);
    EXPECT_EQ(pc::vga::card().attr[0x11], 0x09);
}

TEST_F(VgaCard, ReadingInputStatusResetsTheAttributeFlipFlop) {
    pc::inp(0x3DA);
    pc::outp(0x3C0, 0x05);
    pc::outp(0x3C0, 0x2A);
    EXPECT_EQ(pc::vga::card().attr[5], 0x2A);
    pc::outp(0x3C0, 0x06); // index: the flip-flop now waits for data
    pc::inp(0x3DA);
    pc::outp(0x3C0, 0x32); // taken as an index again, with the palette address source
    EXPECT_EQ(pc::inp(0x3C0), 0x32);
    EXPECT_EQ(pc::vga::card().attr[6], 0);
    pc::outp(0x3C0, 0x0B);
    EXPECT_EQ(pc::inp(0x3C1), 0x0B);
    EXPECT_EQ(pc::vga::card().attr[0x12], 0x0B);
    EXPECT_EQ(pc::vga::card().attr[5], 0x2A);
}

TEST_F(VgaCard, RetraceBitFollowsVirtualTimeWhileAProgramSpinsOnIt) {
    // Wait for the end of a retrace, then for the start of the next, twice: each loop ends
    // because every read lets time pass.
    auto wait_for = [](bool retrace) {
        for (int reads = 0; reads < 100000; ++reads) {
            uint8_t status = pc::inp(0x3DA);
            if (status & 0x08) {
                EXPECT_TRUE(status & 0x01) << "retrace is blanked";
            }
            if (bool(status & 0x08) == retrace) return true;
        }
        return false;
    };
    ASSERT_TRUE(wait_for(false));
    ASSERT_TRUE(wait_for(true));
    uint64_t first = pc::clock_microseconds();
    ASSERT_TRUE(wait_for(false));
    uint64_t retrace_length = pc::clock_microseconds() - first;
    ASSERT_TRUE(wait_for(true));
    uint64_t frame = pc::clock_microseconds() - first;
    EXPECT_NEAR(double(frame), 1e6 / 70, 20);
    EXPECT_GT(retrace_length, frame / 20);
    EXPECT_LT(retrace_length, frame / 5);
}

TEST_F(VgaCard, IndexPortsKeepAndReturnTheirIndex) {
    pc::outpw(0x3CE, 0x3C08); // bit mask
    EXPECT_EQ(pc::inp(0x3CE), 0x08);
    EXPECT_EQ(pc::inp(0x3CF), 0x3C);
    EXPECT_EQ(pc::inp(0x3CF), 0x3C);
    pc::outpw(0x3C4, 0x0702);
    EXPECT_EQ(pc::inp(0x3C4), 0x02);
    EXPECT_EQ(pc::inp(0x3C5), 0x07);
    pc::outpw(0x3D4, 0x2813);
    EXPECT_EQ(pc::inp(0x3D4), 0x13);
    EXPECT_EQ(pc::inp(0x3D5), 0x28);
    // GENERIC has no extended registers: an index past the standard set keeps 0.
    pc::outpw(0x3C4, 0x550E);
    EXPECT_EQ(pc::inp(0x3C5), 0);
}

TEST_F(VgaCard, CrtControllerMovesTo3b4hWithMiscOutputBit0Clear) {
    pc::outp(0x3C2, 0x66);
    EXPECT_EQ(pc::inp(0x3CC), 0x66);
    pc::outpw(0x3B4, 0x200C);
    EXPECT_EQ(pc::inp(0x3D5), 0xFF) << "3D5h floats";
    pc::outpw(0x3D4, 0x100C);
    pc::outp(0x3C2, 0x67);
    pc::outp(0x3D4, 0x0C);
    EXPECT_EQ(pc::inp(0x3D5), 0x20);
    EXPECT_EQ(pc::inp(0x3BA), 0xFF) << "3BAh floats in colour mode";
}

TEST_F(VgaCard, CrtcProtectBitLocksTheTimingRegisters) {
    pc::outpw(0x3D4, 0x5F00);
    pc::outpw(0x3D4, 0x8E11);
    pc::outpw(0x3D4, 0x1200);
    pc::outpw(0x3D4, 0xFF07);
    EXPECT_EQ(pc::inp(0x3D5), 0x10) << "only line compare bit 8 of 07h";
    pc::outp(0x3D4, 0x00);
    EXPECT_EQ(pc::inp(0x3D5), 0x5F);
    pc::outpw(0x3D4, 0x0E11);
    pc::outpw(0x3D4, 0x1200);
    EXPECT_EQ(pc::inp(0x3D5), 0x12);
}

TEST_F(VgaCard, StartAndPitchCountInTheUnitsOfTheAddressMode) {
    struct unit_case {
        uint8_t underline, mode_control, factor, offset_high;
        uint32_t start, pitch; // for start 1234h, offset 28h
    };
    const unit_case cases[] = {
        {0x00, 0xE3, 1, 0, 0x1234, 0x50},         // byte mode (planar)
        {0x1F, 0xA3, 1, 0, 0x2468, 0xA0},         // word mode (text)
        {0x40, 0xA3, 1, 0, 0x48D0, 0x140},        // doubleword mode (mode 13h)
        {0x40, 0xA3, 2, 0, 0x91A0, 0x280},        // boards counting 8-byte units
        {0x40, 0xA3, 1, 2, 0x48D0, (0x228u) * 8}, // offset past 8 bits
    };
    for (const unit_case& c : cases) {
        pc::outpw(0x3D4, uint16_t(c.underline << 8 | 0x14));
        pc::outpw(0x3D4, uint16_t(c.mode_control << 8 | 0x17));
        pc::outpw(0x3D4, 0x120C);
        pc::outpw(0x3D4, 0x340D);
        pc::outpw(0x3D4, 0x2813);
        pc::vga::display_timing t;
        t.address_factor = c.factor;
        t.offset_high = c.offset_high;
        pc::vga::set_timing(t);
        EXPECT_EQ(pc::vga::display_start(), c.start);
        EXPECT_EQ(pc::vga::line_pitch(), c.pitch);
    }
}

struct glyph_case {
    uint8_t code;
    std::array<uint8_t, 16> rows_8x16;
    std::array<uint8_t, 8> rows_8x8;
};

TEST(PcFont, GlyphsSitInTheirCodePage437Places) {
    const glyph_case cases[] = {
        {0x41, // A
         {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0, 0, 0, 0},
         {0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00}},
        {0xC9, // double box corner, open to the right and down
         {0, 0, 0, 0, 0, 0x3F, 0x30, 0x37, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36},
         {0x00, 0x00, 0x3F, 0x30, 0x37, 0x36, 0x36, 0x36}},
        {0xDB, // full block
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
          0xFF},
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0x00, {}, {}},
    };
    for (const glyph_case& c : cases) {
        SCOPED_TRACE(int(c.code));
        for (size_t row = 0; row < 16; ++row)
            EXPECT_EQ(pc::vga::font_8x16[c.code * 16u + row], c.rows_8x16[row]) << row;
        for (size_t row = 0; row < 8; ++row)
            EXPECT_EQ(pc::vga::font_8x8[c.code * 8u + row], c.rows_8x8[row]) << row;
    }
    // The three places where the 8 x 8 source's code page differs from 437: cent, yen and the
    // right guillemet, not the Nordic o-slash, O-slash and currency sign.
    EXPECT_EQ(pc::vga::font_8x8[0x9B * 8 + 0], 0x18); // the cent sign's stroke above the c
    EXPECT_NE(pc::vga::font_8x8[0xAF * 8 + 1], pc::vga::font_8x8[0xAE * 8 + 1]);
}

} // namespace
