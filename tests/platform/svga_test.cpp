// The chipset records against the program's side of each bank routine: the routines below are
// written out register by register as the viewer programs the board, and the bytes written
// through the CPU window must land where that bank lies in video memory.
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/svga/chipset.h"
#include "platform/vga/scan_out.h"
#include "platform/vga/vga.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace pc;

constexpr uint16_t seq_port = 0x3C4;
constexpr uint16_t gc_port = 0x3CE;
constexpr uint16_t crtc_port = 0x3D4;
constexpr uint32_t one_mb = 0x100000;
constexpr uint8_t vesa_granularity = 4; // KB, as the VESA profile's board reports it

uint8_t rd(uint16_t port, uint8_t index) {
    outp(port, index);
    return inp(uint16_t(port + 1));
}

void wr(uint16_t port, uint8_t index, uint8_t value) {
    outp(port, index);
    outp(uint16_t(port + 1), value);
}

void modify(uint16_t port, uint8_t index, uint8_t keep, uint8_t set) {
    wr(port, index, uint8_t((rd(port, index) & keep) | set));
}

// The routines read the index port first and write it back at the end.
struct keep_index {
    uint16_t port;
    uint8_t index;
    explicit keep_index(uint16_t p) : port(p), index(inp(p)) {}
    ~keep_index() { outp(port, index); }
};

void set_misc_bit5(bool on) {
    uint8_t misc = inp(0x3CC);
    outp(0x3C2, uint8_t(on ? misc | 0x20 : misc & ~0x20));
}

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

void bios(regs& r) {
    ASSERT_TRUE(svga::bios_service(r)) << "function " << std::hex << r.ax;
}

// ---- The program's bank routines -------------------------------------------------------------

struct bank_call {
    uint8_t k;      // cur_bank
    uint8_t f;      // bank_factor
    bool sixteen;   // a 16-colour mode
    uint16_t width; // screen width
    uint16_t mode_ax;
};

void bank_none(const bank_call&) {}

void bank_aheada(const bank_call& c) {
    keep_index g(gc_port);
    modify(gc_port, 0x0F, 0xFF, 0x20);
    set_misc_bit5(c.k & 1);
    wr(gc_port, 0x0D, uint8_t(c.k / 2));
}

void bank_aheadb(const bank_call& c) {
    keep_index g(gc_port);
    modify(gc_port, 0x0F, 0xFF, 0x20);
    wr(gc_port, 0x0D, uint8_t(c.k | c.k << 4));
}

void bank_ati(const bank_call& c) {
    uint16_t port = svga::ati_extended_port;
    uint8_t value = uint8_t((rd(port, 0xB2) & 0xE1) | c.k << 1);
    if (c.mode_ax == 0x55) {
        uint8_t v = value & 0x1E;
        value = uint8_t(v | v >> 4 | v << 4);
    }
    wr(port, 0xB2, value);
}

void bank_chips(const bank_call& c) {
    outp(0x46E8, 0x18);
    outp(0x103, 0x80);
    outp(0x46E8, 0x08);
    uint8_t v = uint8_t(c.k * c.f * (c.sixteen ? 4 : 1));
    modify(0x3D6, 0x0B, 0xFF, 0x01);
    modify(0x3D6, 0x10, 0xC0, v);
}

void bank_everex(const bank_call& c) {
    keep_index s(seq_port);
    modify(seq_port, 0x08, 0x7F, uint8_t((c.k & 1) << 7));
    set_misc_bit5(!(c.k & 2));
}

void bank_evbios(const bank_call& c) {
    regs query;
    query.ax = 0x7000;
    query.bx = 4;
    bios(query);
    regs r;
    r.dx = c.k;
    call_far({query.es, query.di}, r);
}

void bank_genoa(const bank_call& c) {
    keep_index s(seq_port);
    uint8_t v = c.k & 7;
    modify(seq_port, 0x06, 0x80, uint8_t(v | v << 3 | 0x40));
}

void bank_headland(const bank_call& c) {
    keep_index s(seq_port);
    wr(seq_port, 0x06, 0xEA);
    modify(seq_port, 0xFC, 0xF9, 0x04);
    uint8_t k = c.k;
    if (!c.sixteen) {
        set_misc_bit5(k & 2);
        modify(seq_port, 0xF9, 0xFE, k & 1);
    } else {
        k = uint8_t(k * 4);
    }
    modify(seq_port, 0xF6, 0x70, uint8_t(0xC0 | (k & 0x0C) | (k & 0x0C) >> 2));
}

void bank_oak(const bank_call& c) {
    wr(0x3DE, 0x11, uint8_t(c.k | c.k << 4));
}

void bank_paradise(const bank_call& c) {
    keep_index g(gc_port);
    wr(gc_port, 0x0F, 0x05);
    wr(gc_port, 0x09, uint8_t(c.k * c.f));
}

void bank_tri88br(const bank_call& c) {
    keep_index g(gc_port);
    keep_index s(seq_port);
    modify(gc_port, 0x06, 0xF3, 0x00);
    wr(seq_port, 0x0B, 0x00);
    set_misc_bit5(!(c.k & 2));
    modify(seq_port, 0x0E, 0xFD, uint8_t((c.k >> 2 & 1) << 1));
}

void bank_trident(const bank_call& c) {
    keep_index g(gc_port);
    keep_index s(seq_port);
    modify(gc_port, 0x06, 0xF3, 0x04);
    rd(seq_port, 0x0B);
    modify(seq_port, 0x0E, 0xF0, uint8_t(c.k ^ 2));
}

void bank_ts3000(const bank_call& c) {
    outp(0x3CD, uint8_t(c.k | c.k << 3 | 0x40));
}

void bank_ts4000(const bank_call& c) {
    outp(0x3CD, uint8_t(c.k | c.k << 4));
}

void bank_video7(const bank_call& c) {
    enable_interrupts();
    regs r;
    r.ax = uint16_t(0x0500 | c.k);
    bios(r);
}

void bank_vesa(const bank_call& c) {
    svga::vesa_set_window(0, uint16_t(c.k * c.f), vesa_granularity);
}

void bank_zymos(const bank_call& c) {
    keep_index s(seq_port);
    rd(seq_port, 0x0B);
    wr(seq_port, 0x0E, uint8_t(c.k ^ 2));
}

void bank_s3(const bank_call& c) {
    if (!(c.sixteen ? c.width > 640 : c.width > 320)) return;
    modify(crtc_port, 0x35, 0xF0, c.k);
}

void bank_ncr(const bank_call& c) {
    keep_index s(seq_port);
    uint16_t v = uint16_t(c.k * 1024);
    wr(seq_port, 0x18, uint8_t(v >> 8));
    wr(seq_port, 0x19, uint8_t(v));
}

void bank_realtek(const bank_call& c) {
    outp(0x3D7, c.k);
}

void bank_qvision(const bank_call& c) {
    keep_index g(gc_port);
    wr(gc_port, 0x45, uint8_t(c.k * c.f));
}

void bank_primus(const bank_call& c) {
    outp(0x3D6, c.k);
    outp(0x3D7, c.k);
}

void bank_acumos(const bank_call& c) {
    keep_index s(seq_port);
    keep_index g(gc_port);
    wr(seq_port, 0x06, 0x12);
    wr(gc_port, 0x09, c.k);
}

// ---- What the program writes after the BIOS mode set ---------------------------------------

void fix_s3() {
    wr(crtc_port, 0x38, 0x48);
    modify(crtc_port, 0x32, 0xFF, 0x40);
    modify(crtc_port, 0x31, 0xFF, 0x01);
}

void fix_ncr() {
    modify(seq_port, 0x05, 0xFF, 0x01);
    modify(seq_port, 0x1E, 0xFF, 0x18);
}

void fix_qvision() {
    modify(gc_port, 0x0F, 0xF8, 0x05);
    modify(gc_port, 0x06, 0xF3, 0x00);
}

// ---- The program's display-start extensions (bits 16-18 of the address, h) -----------------

void start_ati_old(uint8_t h) {
    modify(svga::ati_extended_port, 0xB0, 0xBF, uint8_t((h & 1) << 6));
}
void start_ati_new(uint8_t h) {
    modify(svga::ati_extended_port, 0xB0, 0x3F, uint8_t((h & 3) << 6));
}
void start_crtc23(uint8_t h) {
    wr(crtc_port, 0x23, uint8_t((h & 1) << 1));
}
void start_ts4000(uint8_t h) {
    wr(crtc_port, 0x33, h);
}
void start_zymos(uint8_t h) {
    modify(crtc_port, 0x1E, 0xDF, uint8_t((h & 1) << 5));
}
void start_s3(uint8_t h) {
    modify(crtc_port, 0x31, 0xCF, uint8_t((h & 3) << 4));
}
void start_ncr(uint8_t h) {
    modify(crtc_port, 0x31, 0xF0, h & 0x0F);
}
void start_primus(uint8_t h) {
    modify(gc_port, 0x21, 0xF8, h & 0x07);
}

struct chipset_case {
    const char* id;
    void (*routine)(const bank_call&);
    int banks;                          // 64 KB banks the routine reaches on a 1 MB board
    void (*after_mode_set)();           // nullptr: nothing
    void (*start_extension)(uint8_t h); // nullptr: the chipset has none
    uint8_t h;                          // the highest h the extension takes
};

const chipset_case chipset_cases[] = {
    {"GENERIC", bank_none, 1, nullptr, nullptr, 0},
    {"AHEADA", bank_aheada, 16, nullptr, nullptr, 0},
    {"AHEADB", bank_aheadb, 16, nullptr, nullptr, 0},
    {"ATIOLD", bank_ati, 16, nullptr, start_ati_old, 1},
    {"ATINEW", bank_ati, 16, nullptr, start_ati_new, 3},
    {"CIRRUS", bank_none, 1, nullptr, nullptr, 0},
    {"CHIPSTECH", bank_chips, 16, nullptr, nullptr, 0},
    {"EVEREX", bank_everex, 4, nullptr, start_crtc23, 1},
    {"EVBIOS", bank_evbios, 4, nullptr, start_crtc23, 1},
    {"GENOA", bank_genoa, 8, nullptr, start_crtc23, 1},
    {"HEADLAND", bank_headland, 16, nullptr, nullptr, 0},
    {"OAK", bank_oak, 16, nullptr, nullptr, 0},
    {"PARADISE", bank_paradise, 16, nullptr, nullptr, 0},
    {"TRI88BR", bank_tri88br, 8, nullptr, nullptr, 0},
    {"TRI88CS", bank_trident, 16, nullptr, nullptr, 0},
    {"TRI89", bank_trident, 16, nullptr, nullptr, 0},
    {"TS3000", bank_ts3000, 8, nullptr, start_crtc23, 1},
    {"TS4000", bank_ts4000, 16, nullptr, start_ts4000, 7},
    {"TS4000HI", bank_ts4000, 16, nullptr, start_ts4000, 7},
    {"WD90C", bank_paradise, 16, nullptr, nullptr, 0},
    {"VIDEO7", bank_video7, 16, nullptr, nullptr, 0},
    {"VESA", bank_vesa, 16, nullptr, nullptr, 0},
    {"ZYMOS", bank_zymos, 16, nullptr, start_zymos, 1},
    {"S3", bank_s3, 16, fix_s3, start_s3, 3},
    {"NCR", bank_ncr, 16, fix_ncr, start_ncr, 7},
    {"REALTEK", bank_realtek, 16, nullptr, nullptr, 0},
    {"QVISION", bank_qvision, 16, fix_qvision, nullptr, 0},
    {"PRIMUS", bank_primus, 16, nullptr, start_primus, 7},
    {"ACUMOS", bank_acumos, 16, nullptr, nullptr, 0},
};

// The table is in the order of the identifiers (chipset_list checks it).
const chipset_case& case_of(std::string_view id) {
    return chipset_cases[svga::chipset_index(id)];
}

uint8_t bank_factor(int index) {
    uint8_t granularity = svga::chipset(index).granularity_kb;
    return uint8_t(64 / (granularity ? granularity : vesa_granularity));
}

// A board of `id` in the SuperVGA 256-colour layout, with the program's fixes applied.
int board_256(const chipset_case& c, uint32_t memory = one_mb) {
    int index = svga::chipset_index(c.id);
    board(index, memory);
    layout_256();
    if (c.after_mode_set) c.after_mode_set();
    return index;
}

uint16_t offset_for(int k) {
    return uint16_t(0x0F00 + k * 0x0111);
}

TEST(chipset_list, identifiers_are_looked_up_by_position) {
    for (int i = 0; i < svga::chipset_count; ++i) {
        EXPECT_STREQ(svga::chipset(i).id, chipset_cases[i].id);
        EXPECT_EQ(svga::chipset_index(chipset_cases[i].id), i);
    }
    EXPECT_EQ(svga::chipset_index("TS4000HI"), 18);
    EXPECT_EQ(svga::chipset_index("ET4000"), 0);
    EXPECT_EQ(svga::chipset_index("ts4000"), 0);
    EXPECT_EQ(svga::chipset_index(""), 0);
}

class every_chipset : public ::testing::TestWithParam<chipset_case> {};

std::string case_name(const ::testing::TestParamInfo<chipset_case>& info) {
    return info.param.id;
}

INSTANTIATE_TEST_SUITE_P(chipsets, every_chipset, ::testing::ValuesIn(chipset_cases), case_name);

// Each bank through the program's routine, a byte written at A000h (B000h for the odd banks of
// TRI88BR): it lands at bank x 64 KB + offset and reads back through the same window.
TEST_P(every_chipset, each_bank_lands_at_its_place_in_video_memory) {
    const chipset_case& c = GetParam();
    int index = board_256(c);
    bool odd_bank = index == svga::chipset_index("TRI88BR");
    for (int k = 0; k < c.banks; ++k) {
        c.routine({uint8_t(k), bank_factor(index), false, 640, 0x2E});
        uint16_t segment = odd_bank && (k & 1) ? 0xB000 : 0xA000;
        poke8(linear(segment, offset_for(k)), uint8_t(0xA0 + k));
        EXPECT_EQ(peek8(linear(segment, offset_for(k))), 0xA0 + k) << "bank " << k;
    }
    const pc::zeroed_bytes& vram = vga::card().vram;
    for (int k = 0; k < c.banks; ++k)
        EXPECT_EQ(vram[uint32_t(k) * 0x10000 + offset_for(k)], 0xA0 + k) << "bank " << k;
    EXPECT_EQ(std::count_if(vram.begin(), vram.end(), [](uint8_t b) { return b != 0; }), c.banks);
}

// A mode set returns the board to bank 0 and drops the display-start extension.
TEST_P(every_chipset, mode_set_returns_to_bank_zero) {
    const chipset_case& c = GetParam();
    int index = board_256(c);
    c.routine({uint8_t(c.banks - 1), bank_factor(index), false, 640, 0x2E});
    if (c.start_extension) c.start_extension(c.h);
    // The BIOS writes the standard registers of the new mode, then the board's own.
    outp(0x3C2, 0x63);
    wr(gc_port, 0x06, 0x05);
    svga::bios_mode_set();
    if (c.after_mode_set) c.after_mode_set();
    poke8(linear(0xA000, 0x0030), 0x77);
    EXPECT_EQ(vga::card().vram[0x0030], 0x77);
    EXPECT_EQ(svga::display_start_high(), 0u);
}

// set_display_start: CRTC 0Dh and 0Ch, then the chipset's bits 16 and up; the scan-out's first
// pixel follows the start address.
std::vector<chipset_case> start_cases() {
    std::vector<chipset_case> cases;
    for (const chipset_case& c : chipset_cases)
        if (c.start_extension) cases.push_back(c);
    return cases;
}

class start_extension : public ::testing::TestWithParam<chipset_case> {};

INSTANTIATE_TEST_SUITE_P(chipsets, start_extension, ::testing::ValuesIn(start_cases()), case_name);

TEST_P(start_extension, moves_the_display_start_and_the_screen) {
    const chipset_case& c = GetParam();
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
    c.start_extension(c.h);
    EXPECT_EQ(svga::display_start_high(), uint32_t(c.h) << 16);
    EXPECT_EQ(vga::display_start(), address * 4);
    vga::screen_image screen = vga::scan_out();
    EXPECT_EQ(screen.pixels[0], 0xFF0000u);
    EXPECT_EQ(screen.pixels[1], 0x000000u);
}

// ---- 16-colour planar modes ------------------------------------------------------------------

// In planar modes a bank is 64 KB of each plane; where the registers count all-plane memory
// (Chips & Technologies, Headland, the Video Seven BIOS) the routine scales k by 4.
TEST(planar_banks, each_bank_lands_at_its_plane_bytes) {
    for (const char* id : {"CHIPSTECH", "HEADLAND", "VIDEO7", "PARADISE", "TS4000"}) {
        SCOPED_TRACE(id);
        const chipset_case& c = case_of(id);
        int index = svga::chipset_index(id);
        board(index);
        layout_planar();
        constexpr int banks = 4; // 256 KB a plane
        for (int k = 0; k < banks; ++k) {
            c.routine({uint8_t(k), bank_factor(index), true, 800, 0x29});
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
    void (*select)(uint8_t read, uint8_t write);
    uint8_t read, write;
};

void ahead_b_banks(uint8_t read, uint8_t write) {
    modify(gc_port, 0x0F, 0xFF, 0x20);
    wr(gc_port, 0x0D, uint8_t(write | read << 4));
}
void ati_dual_banks(uint8_t read, uint8_t write) {
    modify(svga::ati_extended_port, 0xBE, 0xFF, 0x08);
    wr(svga::ati_extended_port, 0xB2, uint8_t(write << 1 | (read & 7) << 5 | read >> 3));
}
void genoa_banks(uint8_t read, uint8_t write) {
    wr(seq_port, 0x06, uint8_t(0x40 | read | write << 3));
}
void ts3000_banks(uint8_t read, uint8_t write) {
    outp(0x3CD, uint8_t(0x40 | write | read << 3));
}
void ts4000_banks(uint8_t read, uint8_t write) {
    outp(0x3CD, uint8_t(write | read << 4));
}
void oak_banks(uint8_t read, uint8_t write) {
    wr(0x3DE, 0x11, uint8_t(write | read << 4));
}
void primus_banks(uint8_t read, uint8_t write) {
    outp(0x3D6, write);
    outp(0x3D7, read);
}
// Bits 0-1 of both banks are shared (F9h bit 0, misc bit 5); bits 2-3 are separate (F6h).
void video7_banks(uint8_t read, uint8_t write) {
    wr(seq_port, 0x06, 0xEA);
    modify(seq_port, 0xFC, 0xFF, 0x04);
    set_misc_bit5(read & 2);
    wr(seq_port, 0xF9, read & 1);
    wr(seq_port, 0xF6, uint8_t(0xC0 | (read & 0x0C) | (write & 0x0C) >> 2));
}

const read_case read_cases[] = {
    {"AHEADB", ahead_b_banks, 5, 2},   {"ATIOLD", ati_dual_banks, 9, 3},
    {"ATINEW", ati_dual_banks, 9, 3},  {"GENOA", genoa_banks, 6, 1},
    {"TS3000", ts3000_banks, 5, 2},    {"TS4000", ts4000_banks, 12, 7},
    {"TS4000HI", ts4000_banks, 3, 14}, {"OAK", oak_banks, 10, 4},
    {"PRIMUS", primus_banks, 11, 6},   {"HEADLAND", video7_banks, 9, 5},
    {"VIDEO7", video7_banks, 13, 1},
};

TEST(read_banks, reads_come_from_the_read_bank) {
    for (const read_case& c : read_cases) {
        SCOPED_TRACE(c.id);
        board_256(case_of(c.id));
        c.select(c.read, c.write);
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
TEST(read_banks, a_selected_bank_follows_the_switch_of_chain_4) {
    board(svga::chipset_index("TS4000"), 256 * 1024);
    layout_planar();
    ts4000_banks(1, 1);
    layout_256();
    poke8(linear(0xA000, 0x0010), 0x5A);
    EXPECT_EQ(vga::card().vram[0x10010], 0x5A);
    layout_planar();
    poke8(linear(0xA000, 0x0020), 0xC3);
    EXPECT_EQ(vga::card().vram[0x20 * 4], 0xC3);
    EXPECT_EQ(peek8(linear(0xA000, 0x0020)), 0xC3);
}

// In mode 55h the ATI routine copies the write bank into the read bank field (bits 5-7, 0).
TEST(read_banks, ati_mode_55h_reads_where_it_writes) {
    for (const char* id : {"ATIOLD", "ATINEW"}) {
        SCOPED_TRACE(id);
        board_256(case_of(id));
        modify(svga::ati_extended_port, 0xBE, 0xFF, 0x08); // dual paging, as in mode 55h
        for (uint8_t k : {1, 6, 9, 15}) {
            bank_ati({k, 1, false, 1024, 0x55});
            vga::card().vram[k * 0x10000u + 0x10] = uint8_t(0x30 + k);
            EXPECT_EQ(peek8(linear(0xA000, 0x0010)), 0x30 + k) << "bank " << int(k);
        }
    }
}

// ---- Window granularity ----------------------------------------------------------------------

struct step_case {
    const char* id;
    void (*one_step)(); // moves the window by one unit of the bank register
    uint32_t step;
};

const step_case step_cases[] = {
    {"PARADISE",
     [] {
         wr(gc_port, 0x0F, 0x05);
         wr(gc_port, 0x09, 0x01);
     },
     4 * 1024},
    {"WD90C",
     [] {
         wr(gc_port, 0x0F, 0x05);
         wr(gc_port, 0x09, 0x03);
     },
     3 * 4 * 1024},
    {"CHIPSTECH",
     [] {
         outp(0x46E8, 0x18);
         outp(0x103, 0x80);
         outp(0x46E8, 0x08);
         wr(0x3D6, 0x0B, 0x01);
         wr(0x3D6, 0x10, 0x01);
     },
     16 * 1024},
    {"QVISION", [] { wr(gc_port, 0x45, 0x01); }, 4 * 1024},
    {"VESA", [] { svga::vesa_set_window(0, 1, 4); }, 4 * 1024},
    {"VESA", [] { svga::vesa_set_window(0, 5, 64); }, 5 * 64 * 1024},
};

TEST(granularity, one_register_step_moves_the_window_by_the_granularity) {
    for (const step_case& c : step_cases) {
        SCOPED_TRACE(c.id);
        board_256(case_of(c.id));
        c.one_step();
        poke8(linear(0xA000, 0x0002), 0x99);
        EXPECT_EQ(vga::card().vram[c.step + 2], 0x99);
    }
    EXPECT_EQ(svga::chipset(svga::chipset_index("PARADISE")).granularity_kb, 4);
    EXPECT_EQ(svga::chipset(svga::chipset_index("CHIPSTECH")).granularity_kb, 16);
}

TEST(granularity, vesa_window_b_is_the_b000h_half) {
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
    void (*lock)();
    void (*unlock)();
    void (*bank_write)(); // the bank register alone, without the routine's unlock
    uint32_t unlocked_base;
};

const lock_case lock_cases[] = {
    {"AHEADA", [] { wr(gc_port, 0x0F, 0x00); }, [] { wr(gc_port, 0x0F, 0x20); },
     [] { wr(gc_port, 0x0D, 0x01); }, 0x30000}, // misc bit 5 (set) is bank bit 0
    {"AHEADB", [] { wr(gc_port, 0x0F, 0x00); }, [] { wr(gc_port, 0x0F, 0x20); },
     [] { wr(gc_port, 0x0D, 0x22); }, 0x20000},
    {"PARADISE", [] { wr(gc_port, 0x0F, 0x00); }, [] { wr(gc_port, 0x0F, 0x05); },
     [] { wr(gc_port, 0x09, 0x13); }, 0x13000},
    {"WD90C", [] { wr(gc_port, 0x0F, 0x02); }, [] { wr(gc_port, 0x0F, 0x05); },
     [] { wr(gc_port, 0x09, 0x40); }, 0x40000},
    {"HEADLAND", [] { wr(seq_port, 0x06, 0xAE); }, [] { wr(seq_port, 0x06, 0xEA); },
     [] { wr(seq_port, 0xF6, 0x05); }, 0x40000},
    {"ACUMOS", [] { wr(seq_port, 0x06, 0x00); }, [] { wr(seq_port, 0x06, 0x12); },
     [] { wr(gc_port, 0x09, 0x05); }, 0x50000},
    {"S3", [] { wr(crtc_port, 0x38, 0x00); }, [] { wr(crtc_port, 0x38, 0x48); },
     [] {
         wr(crtc_port, 0x31, 0x01);
         wr(crtc_port, 0x35, 0x06);
     },
     0x60000},
    {"QVISION", [] { wr(gc_port, 0x0F, 0x00); }, [] { wr(gc_port, 0x0F, 0x05); },
     [] { wr(gc_port, 0x45, 0x20); }, 0x20000},
    {"NCR", [] { wr(seq_port, 0x05, 0x00); }, [] { wr(seq_port, 0x05, 0x01); },
     [] {
         wr(seq_port, 0x1E, 0x18);
         wr(seq_port, 0x18, 0x08);
         wr(seq_port, 0x19, 0x00);
     },
     0x20000},
    {"CHIPSTECH", [] { outp(0x103, 0x80); }, // outside the set-up mode: ignored
     [] {
         outp(0x46E8, 0x18);
         outp(0x103, 0x80);
         outp(0x46E8, 0x08);
     },
     [] {
         wr(0x3D6, 0x0B, 0x01);
         wr(0x3D6, 0x10, 0x08);
     },
     0x20000},
};

TEST(locks, a_locked_extension_ignores_writes) {
    for (const lock_case& c : lock_cases) {
        SCOPED_TRACE(c.id);
        board_256(case_of(c.id));
        c.lock();
        c.bank_write();
        poke8(linear(0xA000, 0x0004), 0x44);
        EXPECT_EQ(vga::card().vram[0x0004], 0x44) << "locked";
        c.unlock();
        c.bank_write();
        poke8(linear(0xA000, 0x0008), 0x88);
        EXPECT_EQ(vga::card().vram[c.unlocked_base + 8], 0x88) << "unlocked";
    }
}

// ---- Boards without banks --------------------------------------------------------------------

TEST(generic, never_switches_whatever_the_program_writes) {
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
        wr(0x3DE, 0x11, 0x33);
        wr(svga::ati_extended_port, 0xB2, 0x06);
        set_misc_bit5(false);
        poke8(linear(0xA000, 0x0020), 0x01);
        poke8(linear(0xB000, 0x0020), 0x02);
        EXPECT_EQ(vga::card().vram[0x00020], 0x01);
        EXPECT_EQ(vga::card().vram[0x10020], 0x02);
        EXPECT_EQ(rd(gc_port, 0x09), 0x00) << "no such register";
    }
}

// ---- The boards' own BIOS functions ----------------------------------------------------------

TEST(board_bios, bank_functions_keep_the_sequencer_index) {
    for (const char* id : {"EVBIOS", "VIDEO7"}) {
        SCOPED_TRACE(id);
        const chipset_case& c = case_of(id);
        board_256(c);
        outp(seq_port, 0x02);
        c.routine({3, 1, false, 640, 0x2E});
        EXPECT_EQ(inp(seq_port), 0x02);
    }
}

TEST(board_bios, other_functions_are_left_to_the_standard_bios) {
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
