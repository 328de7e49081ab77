// The chipset records against the register writes that select a bank.  For each chipset the
// tables below hold the accesses that select bank k (port, index, the bits kept and the value
// written, for every k the board reaches) and the window they select, as the board's register
// documentation gives them; the tests play the accesses onto the stand-in board and find the
// bytes written and read through the CPU window at that window's place in video memory.
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/svga/chipset.h"
#include "platform/vga/scan_out.h"
#include "platform/vga/vga.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace pc;

constexpr uint16_t seq_port = 0x3C4;
constexpr uint16_t gc_port = 0x3CE;
constexpr uint16_t crtc_port = 0x3D4;
constexpr uint16_t ati_port = svga::ati_extended_port;
constexpr uint16_t chips_port = 0x3D6; // Chips & Technologies extended registers (XR)
constexpr uint16_t oak_port = 0x3DE;
constexpr uint32_t one_mb = 0x100000;

// Indexed registers are a pair of ports, index at `port` and data at the next one. The index stays
// changed afterwards, which is why many routines hold a keep_index.
uint8_t rd(uint16_t port, uint8_t index) {
    outp(port, index);
    return inp(uint16_t(port + 1));
}

void wr(uint16_t port, uint8_t index, uint8_t value) {
    outp(port, index);
    outp(uint16_t(port + 1), value);
}

// ---- Accesses of the board -------------------------------------------------------------------

using bytes = std::vector<uint8_t>;

enum class access : uint8_t {
    port,        // out `port`
    indexed,     // index `index` to `port`, then the data at port + 1
    read,        // index `index` to `port`, then a read of port + 1 (for its effect on the board)
    misc,        // the miscellaneous output register: read at 3CCh, written at 3C2h
    video7_bios, // int 10h AH=05h with AL = the value: the Video Seven BIOS bank function
    everex_bios, // the Everex BIOS bank routine (int 10h AX=7000h BX=4 gives its address), DL
    vesa_window, // the VESA window function: window `port`, granularity `index` KB, position
};

// One access.  The value is set[k] for bank k, or set[0] for every bank.  Where `keep` is not 0
// the register is read first and keeps those bits, and the value is or-ed in.
struct step {
    access kind;
    uint16_t port;
    uint8_t index;
    uint8_t keep;
    bytes set;

    uint8_t value(int k) const { return set.size() == 1 ? set[0] : set.at(size_t(k)); }
};

step out(uint16_t port, bytes set) {
    return {access::port, port, 0, 0, std::move(set)};
}
step reg(uint16_t port, uint8_t index, bytes set) {
    return {access::indexed, port, index, 0, std::move(set)};
}
step bits(uint16_t port, uint8_t index, uint8_t keep, bytes set) {
    return {access::indexed, port, index, keep, std::move(set)};
}
step read_of(uint16_t port, uint8_t index) {
    return {access::read, port, index, 0, {}};
}
// Miscellaneous output bit 5, the other bits kept: each value 00h or 20h.
step misc_bit5(bytes set) {
    return {access::misc, 0x3C2, 0, 0xDF, std::move(set)};
}
step video7_bank(bytes al) {
    return {access::video7_bios, 0, 0, 0, std::move(al)};
}
step everex_bank(bytes dl) {
    return {access::everex_bios, 0, 0, 0, std::move(dl)};
}
step vesa_window(uint8_t window, uint8_t granularity_kb, bytes position) {
    return {access::vesa_window, window, granularity_kb, 0, std::move(position)};
}

void bios(regs& r) {
    // ASSERT_TRUE needs a function returning void and leaves this helper alone on failure; the
    // calling routine goes on with whatever the registers hold.
    ASSERT_TRUE(svga::bios_service(r)) << "function " << std::hex << r.ax;
}

void play(const step& s, int k) {
    uint8_t v = s.kind == access::read ? 0 : s.value(k);
    switch (s.kind) {
    case access::port: outp(s.port, v); break;
    case access::indexed:
        wr(s.port, s.index, uint8_t((s.keep ? rd(s.port, s.index) & s.keep : 0) | v));
        break;
    case access::read: rd(s.port, s.index); break;
    case access::misc: outp(s.port, uint8_t((inp(0x3CC) & s.keep) | v)); break;
    case access::video7_bios: {
        regs r;
        r.ax = uint16_t(0x0500 | v);
        bios(r);
        break;
    }
    case access::everex_bios: {
        regs query;
        query.ax = 0x7000;
        query.bx = 4;
        bios(query);
        regs r;
        r.dx = v;
        call_far({query.es, query.di}, r);
        break;
    }
    case access::vesa_window: svga::vesa_set_window(uint8_t(s.port), v, s.index); break;
    }
}

void play(const std::vector<step>& steps, int k = 0) {
    for (const step& s : steps)
        play(s, k);
}

// ---- The boards ------------------------------------------------------------------------------

void board(int chipset, uint32_t memory = one_mb) {
    reset_memory();
    release_all_ports();
    vga::reset(memory);
    svga::select_chipset(chipset);
}

// The SuperVGA 256-colour layout as the BIOS mode set leaves it (chain-4, byte per pixel).
void layout_256() {
    wr(seq_port, 0x02, 0x0F);
    wr(seq_port, 0x04, 0x0E);
    wr(gc_port, 0x05, 0x40);
    wr(gc_port, 0x06, 0x05);
    vga::set_timing({vga::pixel_layout::linear8, 640, 480});
}

// A planar 16-colour layout: write mode 0, all planes, bit mask FFh, read map 0.
void layout_planar() {
    wr(seq_port, 0x02, 0x0F);
    wr(seq_port, 0x04, 0x06);
    wr(gc_port, 0x01, 0x00);
    wr(gc_port, 0x03, 0x00);
    wr(gc_port, 0x04, 0x00);
    wr(gc_port, 0x05, 0x00);
    wr(gc_port, 0x06, 0x05);
    wr(gc_port, 0x08, 0xFF);
    vga::set_timing({vga::pixel_layout::planar4, 800, 600});
}

// ---- Bank k of each chipset ------------------------------------------------------------------

// The values of bank k = 0 ... 15 in the bit positions the registers use.
const bytes bank_number = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                           0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
const bytes bank_in_bits_1_to_4 = {0x00, 0x02, 0x04, 0x06, 0x08, 0x0A, 0x0C, 0x0E,
                                   0x10, 0x12, 0x14, 0x16, 0x18, 0x1A, 0x1C, 0x1E};
const bytes bank_in_both_nibbles = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                    0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
const bytes bank_in_16k_steps = {0x00, 0x04, 0x08, 0x0C, 0x10, 0x14, 0x18, 0x1C,
                                 0x20, 0x24, 0x28, 0x2C, 0x30, 0x34, 0x38, 0x3C};
const bytes bank_in_4k_steps = {0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70,
                                0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0};
// Trident new-mode sequencer 0Eh holds the bank with bit 1 inverted.
const bytes trident_bank = {0x02, 0x03, 0x00, 0x01, 0x06, 0x07, 0x04, 0x05,
                            0x0A, 0x0B, 0x08, 0x09, 0x0E, 0x0F, 0x0C, 0x0D};

// Chips & Technologies: 46E8h bit 4 puts the board in set-up, where 103h bit 7 enables the
// extended registers; then 46E8h 08h ends set-up.
const std::vector<step> chips_unlock = {out(0x46E8, {0x18}), out(0x103, {0x80}),
                                        out(0x46E8, {0x08})};

std::vector<step> with(std::vector<step> first, const std::vector<step>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

struct chipset_banks {
    const char* id;
    // The accesses that select bank k, in the SuperVGA 256-colour layout; the window they select
    // is bank k (k x 64 KB of video memory) for reads and writes.
    std::vector<step> select;
    int banks; // the banks the registers reach on a 1 MB board
    // Where the CPU reaches an odd bank: B000h on the TRI88BR, whose 128 KB page holds bank
    // 2n at A000h and bank 2n + 1 at B000h.
    uint16_t odd_segment = 0xA000;
    // What the program writes after the BIOS mode set to reach the banks.
    std::vector<step> after_mode_set = {};
    // Display start bits 16 and up = h, the highest h the extension takes; empty: no extension.
    std::vector<step> start = {};
    uint8_t h = 0;
};

// In the order of the identifiers (ChipsetList checks it).
const chipset_banks chipset_cases[] = {
    {.id = "GENERIC", .select = {}, .banks = 1},
    // GC 0Fh bit 5 enables the extensions; GC 0Dh bits 0-2 = bank bits 1-3, misc bit 5 = bit 0.
    {.id = "AHEADA",
     .select = {bits(gc_port, 0x0F, 0xFF, {0x20}),
                misc_bit5({0x00, 0x20, 0x00, 0x20, 0x00, 0x20, 0x00, 0x20, 0x00, 0x20, 0x00, 0x20,
                           0x00, 0x20, 0x00, 0x20}),
                reg(gc_port, 0x0D,
                    {0x00, 0x00, 0x01, 0x01, 0x02, 0x02, 0x03, 0x03, 0x04, 0x04, 0x05, 0x05, 0x06,
                     0x06, 0x07, 0x07})},
     .banks = 16},
    // GC 0Dh bits 0-3 = write bank, bits 4-7 = read bank.
    {.id = "AHEADB",
     .select = {bits(gc_port, 0x0F, 0xFF, {0x20}), reg(gc_port, 0x0D, bank_in_both_nibbles)},
     .banks = 16},
    // Extended B2h bits 1-4 = bank (dual paging off: for reads and writes); B0h bit 6 = display
    // start bit 16 (18800), bits 6-7 = bits 16-17 (28800).
    {.id = "ATIOLD",
     .select = {bits(ati_port, 0xB2, 0xE1, bank_in_bits_1_to_4)},
     .banks = 16,
     .start = {bits(ati_port, 0xB0, 0xBF, {0x40})},
     .h = 1},
    {.id = "ATINEW",
     .select = {bits(ati_port, 0xB2, 0xE1, bank_in_bits_1_to_4)},
     .banks = 16,
     .start = {bits(ati_port, 0xB0, 0x3F, {0xC0})},
     .h = 3},
    {.id = "CIRRUS", .select = {}, .banks = 1},
    // XR0Bh bit 0 = CPU paging; XR10h bits 0-5 = the page in 16 KB units.
    {.id = "CHIPSTECH",
     .select = with(chips_unlock, {bits(chips_port, 0x0B, 0xFF, {0x01}),
                                   bits(chips_port, 0x10, 0xC0, bank_in_16k_steps)}),
     .banks = 16},
    // Sequencer 08h bit 7 = bank bit 0, misc bit 5 = NOT bank bit 1; CRTC 23h bit 1 = display
    // start bit 16.
    {.id = "EVEREX",
     .select = {bits(seq_port, 0x08, 0x7F, {0x00, 0x80, 0x00, 0x80}),
                misc_bit5({0x20, 0x20, 0x00, 0x00})},
     .banks = 4,
     .start = {reg(crtc_port, 0x23, {0x02})},
     .h = 1},
    {.id = "EVBIOS",
     .select = {everex_bank({0, 1, 2, 3})},
     .banks = 4,
     .start = {reg(crtc_port, 0x23, {0x02})},
     .h = 1},
    // Sequencer 06h bits 0-2 = read bank, 3-5 = write bank, bit 6 = 64 KB segments.
    {.id = "GENOA",
     .select = {bits(seq_port, 0x06, 0x80, {0x40, 0x49, 0x52, 0x5B, 0x64, 0x6D, 0x76, 0x7F})},
     .banks = 8,
     .start = {reg(crtc_port, 0x23, {0x02})},
     .h = 1},
    // Sequencer 06h EAh unlocks; FCh bit 2 = extended 256-colour addressing, where F9h bit 0 is
    // bank bit 0 and misc bit 5 bank bit 1; F6h bits 0-1 = write bank bits 2-3, bits 2-3 = read
    // bank bits 2-3.
    {.id = "HEADLAND",
     .select = {reg(seq_port, 0x06, {0xEA}), bits(seq_port, 0xFC, 0xF9, {0x04}),
                misc_bit5({0x00, 0x00, 0x20, 0x20, 0x00, 0x00, 0x20, 0x20, 0x00, 0x00, 0x20, 0x20,
                           0x00, 0x00, 0x20, 0x20}),
                bits(seq_port, 0xF9, 0xFE,
                     {0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00,
                      0x01, 0x00, 0x01}),
                bits(seq_port, 0xF6, 0x70,
                     {0xC0, 0xC0, 0xC0, 0xC0, 0xC5, 0xC5, 0xC5, 0xC5, 0xCA, 0xCA, 0xCA, 0xCA, 0xCF,
                      0xCF, 0xCF, 0xCF})},
     .banks = 16},
    // Extended 11h bits 0-3 = write bank, bits 4-7 = read bank.
    {.id = "OAK", .select = {reg(oak_port, 0x11, bank_in_both_nibbles)}, .banks = 16},
    // GC 0Fh 05h unlocks; GC 09h = the window offset in 4 KB units.
    {.id = "PARADISE",
     .select = {reg(gc_port, 0x0F, {0x05}), reg(gc_port, 0x09, bank_in_4k_steps)},
     .banks = 16},
    // GC 06h bits 2-3 = 0: the 128 KB map at A0000h; writing sequencer 0Bh selects the old-mode
    // registers; misc bit 5 = NOT page bit 0, old-mode sequencer 0Eh bit 1 = page bit 1.
    {.id = "TRI88BR",
     .select = {bits(gc_port, 0x06, 0xF3, {0x00}), reg(seq_port, 0x0B, {0x00}),
                misc_bit5({0x20, 0x20, 0x00, 0x00, 0x20, 0x20, 0x00, 0x00}),
                bits(seq_port, 0x0E, 0xFD, {0x00, 0x00, 0x00, 0x00, 0x02, 0x02, 0x02, 0x02})},
     .banks = 8,
     .odd_segment = 0xB000},
    // GC 06h bits 2-3 = 1: the 64 KB map at A0000h; reading sequencer 0Bh selects the new-mode
    // registers, whose 0Eh bits 0-3 hold the bank with bit 1 inverted.
    {.id = "TRI88CS",
     .select = {bits(gc_port, 0x06, 0xF3, {0x04}), read_of(seq_port, 0x0B),
                bits(seq_port, 0x0E, 0xF0, trident_bank)},
     .banks = 16},
    {.id = "TRI89",
     .select = {bits(gc_port, 0x06, 0xF3, {0x04}), read_of(seq_port, 0x0B),
                bits(seq_port, 0x0E, 0xF0, trident_bank)},
     .banks = 16},
    // 3CDh bits 0-2 = write bank, 3-5 = read bank, bits 6-7 = 01: 64 KB segments.
    {.id = "TS3000",
     .select = {out(0x3CD, {0x40, 0x49, 0x52, 0x5B, 0x64, 0x6D, 0x76, 0x7F})},
     .banks = 8,
     .start = {reg(crtc_port, 0x23, {0x02})},
     .h = 1},
    // 3CDh bits 0-3 = write bank, 4-7 = read bank; CRTC 33h = display start bits 16-19.
    {.id = "TS4000",
     .select = {out(0x3CD, bank_in_both_nibbles)},
     .banks = 16,
     .start = {reg(crtc_port, 0x33, {0x07})},
     .h = 7},
    {.id = "TS4000HI",
     .select = {out(0x3CD, bank_in_both_nibbles)},
     .banks = 16,
     .start = {reg(crtc_port, 0x33, {0x07})},
     .h = 7},
    {.id = "WD90C",
     .select = {reg(gc_port, 0x0F, {0x05}), reg(gc_port, 0x09, bank_in_4k_steps)},
     .banks = 16},
    {.id = "VIDEO7", .select = {video7_bank(bank_number)}, .banks = 16},
    // Window A in the 4 KB granularity the VESA profile's board reports.
    {.id = "VESA", .select = {vesa_window(0, 4, bank_in_4k_steps)}, .banks = 16},
    // The Trident new-mode bank register; CRTC 1Eh bit 5 = display start bit 16.
    {.id = "ZYMOS",
     .select = {read_of(seq_port, 0x0B), reg(seq_port, 0x0E, trident_bank)},
     .banks = 16,
     .start = {bits(crtc_port, 0x1E, 0xDF, {0x20})},
     .h = 1},
    // CRTC 38h 48h unlocks the S3 registers; 31h bit 0 = base address offset on, 35h bits 0-3 =
    // bank; 31h bits 4-5 = display start bits 16-17.
    {.id = "S3",
     .select = {bits(crtc_port, 0x35, 0xF0, bank_number)},
     .banks = 16,
     .after_mode_set = {reg(crtc_port, 0x38, {0x48}), bits(crtc_port, 0x32, 0xFF, {0x40}),
                        bits(crtc_port, 0x31, 0xFF, {0x01})},
     .start = {bits(crtc_port, 0x31, 0xCF, {0x30})},
     .h = 3},
    // Sequencer 05h bit 0 unlocks; 1Eh bits 3-4 = extended memory mapping; 18h/19h = the host
    // offset in 64-byte steps (1024 a bank); CRTC 31h bits 0-3 = display start bits 16-19.
    {.id = "NCR",
     .select = {reg(seq_port, 0x18, bank_in_16k_steps), reg(seq_port, 0x19, {0x00})},
     .banks = 16,
     .after_mode_set = {bits(seq_port, 0x05, 0xFF, {0x01}), bits(seq_port, 0x1E, 0xFF, {0x18})},
     .start = {bits(crtc_port, 0x31, 0xF0, {0x07})},
     .h = 7},
    // 3D7h = the bank.
    {.id = "REALTEK", .select = {out(0x3D7, bank_number)}, .banks = 16},
    // GC 0Fh bits 0-2 = 5 unlocks; GC 45h = the window offset in 4 KB units.
    {.id = "QVISION",
     .select = {reg(gc_port, 0x45, bank_in_4k_steps)},
     .banks = 16,
     .after_mode_set = {bits(gc_port, 0x0F, 0xF8, {0x05}), bits(gc_port, 0x06, 0xF3, {0x00})}},
    // 3D6h = write bank, 3D7h = read bank; GC 21h bits 0-2 = display start bits 16-18.
    {.id = "PRIMUS",
     .select = {out(0x3D6, bank_number), out(0x3D7, bank_number)},
     .banks = 16,
     .start = {bits(gc_port, 0x21, 0xF8, {0x07})},
     .h = 7},
    // Sequencer 06h 12h unlocks; GC 09h = the bank.
    {.id = "ACUMOS",
     .select = {reg(seq_port, 0x06, {0x12}), reg(gc_port, 0x09, bank_number)},
     .banks = 16},
};

const chipset_banks& case_of(std::string_view id) {
    return chipset_cases[svga::chipset_index(id)];
}

// A board of `c` in the SuperVGA 256-colour layout, with the writes after the mode set applied.
void board_256(const chipset_banks& c, uint32_t memory = one_mb) {
    board(svga::chipset_index(c.id), memory);
    layout_256();
    play(c.after_mode_set);
}

// A different offset for different banks, so that a write into the wrong bank shows up at an
// address nobody expects. The highest, for bank 15, is 1EFFh, well inside the window.
uint16_t offset_for(int k) {
    return uint16_t(0x0F00 + k * 0x0111);
}

TEST(ChipsetList, IdentifiersAreLookedUpByPosition) {
    ASSERT_EQ(std::size(chipset_cases), size_t(svga::chipset_count));
    for (int i = 0; i < svga::chipset_count; ++i) {
        EXPECT_STREQ(svga::chipset(i).id, chipset_cases[i].id);
        EXPECT_EQ(svga::chipset_index(chipset_cases[i].id), i);
    }
    EXPECT_EQ(svga::chipset_index("TS4000HI"), 18);
    EXPECT_EQ(svga::chipset_index("ET4000"), 0);
    EXPECT_EQ(svga::chipset_index("ts4000"), 0);
    EXPECT_EQ(svga::chipset_index(""), 0);
}

class EveryChipset : public ::testing::TestWithParam<chipset_banks> {};

// A failing case names its chipset.
void PrintTo(const chipset_banks& c, std::ostream* out) {
    *out << c.id;
}

std::string case_name(const ::testing::TestParamInfo<chipset_banks>& info) {
    return info.param.id;
}

INSTANTIATE_TEST_SUITE_P(Chipsets, EveryChipset, ::testing::ValuesIn(chipset_cases), case_name);

// Each bank, a byte written at A000h (B000h for the odd banks where the board maps them so): it
// lands at bank x 64 KB + offset and reads back through the same window.
TEST_P(EveryChipset, EachBankLandsAtItsPlaceInVideoMemory) {
    const chipset_banks& c = GetParam();
    board_256(c);
    for (int k = 0; k < c.banks; ++k) {
        play(c.select, k);
        uint16_t segment = k & 1 ? c.odd_segment : 0xA000;
        poke8(linear(segment, offset_for(k)), uint8_t(0xA0 + k));
        EXPECT_EQ(peek8(linear(segment, offset_for(k))), 0xA0 + k) << "bank " << k;
    }
    const pc::zeroed_bytes& vram = vga::card().vram;
    for (int k = 0; k < c.banks; ++k)
        EXPECT_EQ(vram[uint32_t(k) * 0x10000 + offset_for(k)], 0xA0 + k) << "bank " << k;
    EXPECT_EQ(std::count_if(vram.begin(), vram.end(), [](uint8_t b) { return b != 0; }), c.banks);
}

// A mode set returns the board to bank 0 and drops the display-start extension.
TEST_P(EveryChipset, ModeSetReturnsToBankZero) {
    const chipset_banks& c = GetParam();
    board_256(c);
    play(c.select, c.banks - 1);
    play(c.start);
    // The BIOS writes the standard registers of the new mode, then the board's own.
    outp(0x3C2, 0x63);
    wr(gc_port, 0x06, 0x05);
    svga::bios_mode_set();
    play(c.after_mode_set);
    poke8(linear(0xA000, 0x0030), 0x77);
    EXPECT_EQ(vga::card().vram[0x0030], 0x77);
    EXPECT_EQ(svga::display_start_high(), 0u);
}

// CRTC 0Dh and 0Ch hold the display start bits 0-15, the chipset's extension bits 16 and up; the
// scan-out's first pixel follows the start address.
std::vector<chipset_banks> start_cases() {
    std::vector<chipset_banks> cases;
    for (const chipset_banks& c : chipset_cases)
        if (!c.start.empty()) cases.push_back(c);
    return cases;
}

class StartExtension : public ::testing::TestWithParam<chipset_banks> {};

INSTANTIATE_TEST_SUITE_P(Chipsets, StartExtension, ::testing::ValuesIn(start_cases()), case_name);

TEST_P(StartExtension, MovesTheDisplayStartAndTheScreen) {
    const chipset_banks& c = GetParam();
    board_256(c, 4 * one_mb);
    wr(crtc_port, 0x13, 80);   // 640 bytes per line
    wr(crtc_port, 0x14, 0x40); // doubleword addressing: the CRTC counts 4 bytes
    wr(crtc_port, 0x17, 0xA3);
    outp(0x3C8, 9);
    outp(0x3C9, 63);
    outp(0x3C9, 0);
    outp(0x3C9, 0);
    inp(0x3DA);
    outp(0x3C0, 0x20);

    uint32_t address = uint32_t(c.h) << 16 | 0x2468;
    vga::card().vram[address * 4] = 9;
    wr(crtc_port, 0x0D, uint8_t(address));
    wr(crtc_port, 0x0C, uint8_t(address >> 8));
    EXPECT_EQ(vga::scan_out().pixels[0], 0x000000u) << "without the extension";
    play(c.start);
    EXPECT_EQ(svga::display_start_high(), uint32_t(c.h) << 16);
    EXPECT_EQ(vga::display_start(), address * 4);
    vga::screen_image screen = vga::scan_out();
    EXPECT_EQ(screen.pixels[0], 0xFF0000u);
    EXPECT_EQ(screen.pixels[1], 0x000000u);
}

// ---- 16-colour planar modes ------------------------------------------------------------------

// In planar modes a bank is 64 KB of each plane.  Where the registers count all-plane memory
// (Chips & Technologies, Headland, the Video Seven BIOS) bank k is written as 4k; the Headland
// bank in planar modes is F6h alone.
struct planar_case {
    const char* id;
    std::vector<step> select; // banks 0-3
};

const planar_case planar_cases[] = {
    {"CHIPSTECH", with(chips_unlock, {bits(chips_port, 0x0B, 0xFF, {0x01}),
                                      bits(chips_port, 0x10, 0xC0, {0x00, 0x10, 0x20, 0x30})})},
    {"HEADLAND",
     {reg(seq_port, 0x06, {0xEA}), bits(seq_port, 0xFC, 0xF9, {0x04}),
      bits(seq_port, 0xF6, 0x70, {0xC0, 0xC5, 0xCA, 0xCF})}},
    {"VIDEO7", {video7_bank({0, 1, 2, 3})}},
    {"PARADISE", {reg(gc_port, 0x0F, {0x05}), reg(gc_port, 0x09, {0x00, 0x10, 0x20, 0x30})}},
    {"TS4000", {out(0x3CD, {0x00, 0x11, 0x22, 0x33})}},
};

TEST(PlanarBanks, EachBankLandsAtItsPlaneBytes) {
    for (const planar_case& c : planar_cases) {
        SCOPED_TRACE(c.id);
        board(svga::chipset_index(c.id));
        layout_planar();
        constexpr int banks = 4; // 256 KB a plane
        for (int k = 0; k < banks; ++k) {
            play(c.select, k);
            poke8(linear(0xA000, offset_for(k)), uint8_t(0xA0 + k));
            EXPECT_EQ(peek8(linear(0xA000, offset_for(k))), 0xA0 + k) << "bank " << k;
        }
        const pc::zeroed_bytes& vram = vga::card().vram;
        for (int k = 0; k < banks; ++k)
            for (int plane = 0; plane < 4; ++plane)
                EXPECT_EQ(vram[(uint32_t(k) * 0x10000 + offset_for(k)) * 4 + uint32_t(plane)],
                          0xA0 + k)
                    << "bank " << k << " plane " << plane;
        EXPECT_EQ(std::count_if(vram.begin(), vram.end(), [](uint8_t b) { return b != 0; }),
                  4 * banks);
    }
}

// ---- Separate read banks ---------------------------------------------------------------------

struct read_case {
    const char* id;
    std::vector<step> select;
    uint8_t read, write; // the banks selected
};

// Headland and Video Seven: bits 0-1 of both banks are shared (F9h bit 0, misc bit 5), bits 2-3
// are separate (F6h).  ATI: BEh bit 3 = dual paging, B2h bits 5-7 and 0 = read bank bits 0-2
// and 3.
const read_case read_cases[] = {
    {"AHEADB", {bits(gc_port, 0x0F, 0xFF, {0x20}), reg(gc_port, 0x0D, {0x52})}, 5, 2},
    {"ATIOLD", {bits(ati_port, 0xBE, 0xFF, {0x08}), reg(ati_port, 0xB2, {0x27})}, 9, 3},
    {"ATINEW", {bits(ati_port, 0xBE, 0xFF, {0x08}), reg(ati_port, 0xB2, {0x27})}, 9, 3},
    {"GENOA", {reg(seq_port, 0x06, {0x4E})}, 6, 1},
    {"TS3000", {out(0x3CD, {0x6A})}, 5, 2},
    {"TS4000", {out(0x3CD, {0xC7})}, 12, 7},
    {"TS4000HI", {out(0x3CD, {0x3E})}, 3, 14},
    {"OAK", {reg(oak_port, 0x11, {0xA4})}, 10, 4},
    {"PRIMUS", {out(0x3D6, {0x06}), out(0x3D7, {0x0B})}, 11, 6},
    {"HEADLAND",
     {reg(seq_port, 0x06, {0xEA}), bits(seq_port, 0xFC, 0xFF, {0x04}), misc_bit5({0x00}),
      reg(seq_port, 0xF9, {0x01}), reg(seq_port, 0xF6, {0xC9})},
     9,
     5},
    {"VIDEO7",
     {reg(seq_port, 0x06, {0xEA}), bits(seq_port, 0xFC, 0xFF, {0x04}), misc_bit5({0x00}),
      reg(seq_port, 0xF9, {0x01}), reg(seq_port, 0xF6, {0xCC})},
     13,
     1},
};

TEST(ReadBanks, ReadsComeFromTheReadBank) {
    for (const read_case& c : read_cases) {
        SCOPED_TRACE(c.id);
        board_256(case_of(c.id));
        play(c.select);
        pc::zeroed_bytes& vram = vga::card().vram;
        poke8(linear(0xA000, 0x0040), 0x5A);
        EXPECT_EQ(vram[c.write * 0x10000u + 0x40], 0x5A);
        vram[c.read * 0x10000u + 0x80] = 0xC3;
        EXPECT_EQ(peek8(linear(0xA000, 0x0080)), 0xC3);
        EXPECT_EQ(peek8(linear(0xA000, 0x0040)), 0x00); // not the write bank
    }
}

// A bank selected before chain-4 is switched on or off counts in the unit of the new layout: on
// a 256 KB board, bank 1 of the 256-colour layout is vram byte 64 K, and in the planar layout
// (64 KB planes) it wraps to plane byte 0.
TEST(ReadBanks, ASelectedBankFollowsTheSwitchOfChain4) {
    board(svga::chipset_index("TS4000"), 256 * 1024);
    layout_planar();
    outp(0x3CD, 0x11); // read and write bank 1
    layout_256();
    poke8(linear(0xA000, 0x0010), 0x5A);
    EXPECT_EQ(vga::card().vram[0x10010], 0x5A);
    layout_planar();
    poke8(linear(0xA000, 0x0020), 0xC3);
    EXPECT_EQ(vga::card().vram[0x20 * 4], 0xC3);
    EXPECT_EQ(peek8(linear(0xA000, 0x0020)), 0xC3);
}

// With dual paging on (as in mode 55h) a B2h value whose read bank field (bits 5-7, 0) repeats
// the write bank (bits 1-4) reads and writes bank k.
TEST(ReadBanks, AtiWithTheWriteBankInTheReadFieldReadsWhereItWrites) {
    struct b2_value {
        uint8_t k, b2;
    };
    for (const char* id : {"ATIOLD", "ATINEW"}) {
        SCOPED_TRACE(id);
        board_256(case_of(id));
        wr(ati_port, 0xBE, 0x08);
        for (b2_value c : {b2_value{1, 0x22}, {6, 0xCC}, {9, 0x33}, {15, 0xFF}}) {
            wr(ati_port, 0xB2, c.b2);
            vga::card().vram[c.k * 0x10000u + 0x10] = uint8_t(0x30 + c.k);
            EXPECT_EQ(peek8(linear(0xA000, 0x0010)), 0x30 + c.k) << "bank " << int(c.k);
            poke8(linear(0xA000, 0x0020), uint8_t(0x50 + c.k));
            EXPECT_EQ(vga::card().vram[c.k * 0x10000u + 0x20], 0x50 + c.k) << "bank " << int(c.k);
        }
    }
}

// ---- Window granularity ----------------------------------------------------------------------

struct step_case {
    const char* id;
    std::vector<step> one_step; // moves the window by one unit of the bank register
    uint32_t distance;
};

const step_case step_cases[] = {
    {"PARADISE", {reg(gc_port, 0x0F, {0x05}), reg(gc_port, 0x09, {0x01})}, 4 * 1024},
    {"WD90C", {reg(gc_port, 0x0F, {0x05}), reg(gc_port, 0x09, {0x03})}, 3 * 4 * 1024},
    {"CHIPSTECH",
     with(chips_unlock, {reg(chips_port, 0x0B, {0x01}), reg(chips_port, 0x10, {0x01})}), 16 * 1024},
    {"QVISION", {reg(gc_port, 0x45, {0x01})}, 4 * 1024},
    {"VESA", {vesa_window(0, 4, {1})}, 4 * 1024},
    {"VESA", {vesa_window(0, 64, {5})}, 5 * 64 * 1024},
};

TEST(Granularity, OneRegisterStepMovesTheWindowByTheGranularity) {
    for (const step_case& c : step_cases) {
        SCOPED_TRACE(c.id);
        board_256(case_of(c.id));
        play(c.one_step);
        poke8(linear(0xA000, 0x0002), 0x99);
        EXPECT_EQ(vga::card().vram[c.distance + 2], 0x99);
    }
    EXPECT_EQ(svga::chipset(svga::chipset_index("PARADISE")).granularity_kb, 4);
    EXPECT_EQ(svga::chipset(svga::chipset_index("CHIPSTECH")).granularity_kb, 16);
}

TEST(Granularity, VesaWindowBIsTheB000hHalf) {
    board_256(case_of("VESA"));
    wr(gc_port, 0x06, 0x01); // the 128 KB map
    svga::vesa_set_window(0, 2, 64);
    svga::vesa_set_window(1, 48, 4);
    EXPECT_EQ(svga::vesa_window(0), 2);
    EXPECT_EQ(svga::vesa_window(1), 48);
    poke8(linear(0xA000, 0x0010), 0x11);
    poke8(linear(0xB000, 0x0010), 0x22);
    EXPECT_EQ(vga::card().vram[0x20010], 0x11);
    EXPECT_EQ(vga::card().vram[0x30010], 0x22);
}

// ---- Locks -----------------------------------------------------------------------------------

struct lock_case {
    const char* id;
    std::vector<step> lock;
    std::vector<step> unlock;
    std::vector<step> bank_write; // the bank register alone, without the unlock
    uint32_t unlocked_base;
};

const lock_case lock_cases[] = {
    {"AHEADA",
     {reg(gc_port, 0x0F, {0x00})},
     {reg(gc_port, 0x0F, {0x20})},
     {reg(gc_port, 0x0D, {0x01})},
     0x30000}, // misc bit 5 (set) is bank bit 0
    {"AHEADB",
     {reg(gc_port, 0x0F, {0x00})},
     {reg(gc_port, 0x0F, {0x20})},
     {reg(gc_port, 0x0D, {0x22})},
     0x20000},
    {"PARADISE",
     {reg(gc_port, 0x0F, {0x00})},
     {reg(gc_port, 0x0F, {0x05})},
     {reg(gc_port, 0x09, {0x13})},
     0x13000},
    {"WD90C",
     {reg(gc_port, 0x0F, {0x02})},
     {reg(gc_port, 0x0F, {0x05})},
     {reg(gc_port, 0x09, {0x40})},
     0x40000},
    {"HEADLAND",
     {reg(seq_port, 0x06, {0xAE})},
     {reg(seq_port, 0x06, {0xEA})},
     {reg(seq_port, 0xF6, {0x05})},
     0x40000},
    {"ACUMOS",
     {reg(seq_port, 0x06, {0x00})},
     {reg(seq_port, 0x06, {0x12})},
     {reg(gc_port, 0x09, {0x05})},
     0x50000},
    {"S3",
     {reg(crtc_port, 0x38, {0x00})},
     {reg(crtc_port, 0x38, {0x48})},
     {reg(crtc_port, 0x31, {0x01}), reg(crtc_port, 0x35, {0x06})},
     0x60000},
    {"QVISION",
     {reg(gc_port, 0x0F, {0x00})},
     {reg(gc_port, 0x0F, {0x05})},
     {reg(gc_port, 0x45, {0x20})},
     0x20000},
    {"NCR",
     {reg(seq_port, 0x05, {0x00})},
     {reg(seq_port, 0x05, {0x01})},
     {reg(seq_port, 0x1E, {0x18}), reg(seq_port, 0x18, {0x08}), reg(seq_port, 0x19, {0x00})},
     0x20000},
    {"CHIPSTECH",
     {out(0x103, {0x80})}, // outside the set-up mode: ignored
     chips_unlock,
     {reg(chips_port, 0x0B, {0x01}), reg(chips_port, 0x10, {0x08})},
     0x20000},
};

TEST(Locks, ALockedExtensionIgnoresWrites) {
    for (const lock_case& c : lock_cases) {
        SCOPED_TRACE(c.id);
        board_256(case_of(c.id));
        play(c.lock);
        play(c.bank_write);
        poke8(linear(0xA000, 0x0004), 0x44);
        EXPECT_EQ(vga::card().vram[0x0004], 0x44) << "locked";
        play(c.unlock);
        play(c.bank_write);
        poke8(linear(0xA000, 0x0008), 0x88);
        EXPECT_EQ(vga::card().vram[c.unlocked_base + 8], 0x88) << "unlocked";
    }
}

// ---- Boards without banks --------------------------------------------------------------------

TEST(Generic, NeverSwitchesWhateverTheProgramWrites) {
    for (const char* id : {"GENERIC", "CIRRUS"}) {
        SCOPED_TRACE(id);
        board_256(case_of(id));
        wr(gc_port, 0x06, 0x01); // the 128 KB map: both halves
        outp(0x3CD, 0x55);
        wr(gc_port, 0x0F, 0x05);
        wr(gc_port, 0x09, 0x10);
        wr(seq_port, 0x0E, 0x07);
        wr(seq_port, 0x06, 0xEA);
        wr(seq_port, 0xF6, 0x0F);
        wr(crtc_port, 0x38, 0x48);
        wr(crtc_port, 0x35, 0x03);
        outp(0x3D6, 2);
        outp(0x3D7, 2);
        wr(oak_port, 0x11, 0x33);
        wr(ati_port, 0xB2, 0x06);
        play(misc_bit5({0x00}), 0);
        poke8(linear(0xA000, 0x0020), 0x01);
        poke8(linear(0xB000, 0x0020), 0x02);
        EXPECT_EQ(vga::card().vram[0x00020], 0x01);
        EXPECT_EQ(vga::card().vram[0x10020], 0x02);
        EXPECT_EQ(rd(gc_port, 0x09), 0x00) << "no such register";
    }
}

// ---- The boards' own BIOS functions ----------------------------------------------------------

TEST(BoardBios, BankFunctionsKeepTheSequencerIndex) {
    for (const char* id : {"EVBIOS", "VIDEO7"}) {
        SCOPED_TRACE(id);
        const chipset_banks& c = case_of(id);
        board_256(c);
        outp(seq_port, 0x02);
        play(c.select, 3);
        EXPECT_EQ(inp(seq_port), 0x02);
    }
}

TEST(BoardBios, OtherFunctionsAreLeftToTheStandardBios) {
    board_256(case_of("VIDEO7"));
    vga::set_timing({}); // text mode: AH=05h selects the display page
    regs page;
    page.ax = 0x0501;
    EXPECT_FALSE(svga::bios_service(page));

    board_256(case_of("EVBIOS"));
    regs info;
    info.ax = 0x7000;
    info.bx = 0;
    EXPECT_FALSE(svga::bios_service(info));

    board_256(case_of("TS4000"));
    regs query;
    query.ax = 0x7000;
    query.bx = 4;
    EXPECT_FALSE(svga::bios_service(query));
}

} // namespace
