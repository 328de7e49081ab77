// Bank switching and the extended display start of the 29 chipsets: one record per chipset
// index, with the routine that programs the bank registers for 64 KB bank k and the one that
// writes bits 16-18 of the display start address.

#include "display/banks.h"
#include "display/display_state.h"
#include "platform/interrupts.h"
#include "platform/ports.h"
#include "shell/options.h"

#include <array>

bank_record banks;

namespace {

constexpr uint16_t misc_read = 0x3CC;
constexpr uint16_t misc_write = 0x3C2;
constexpr uint16_t sequencer = 0x3C4;
constexpr uint16_t graphics = 0x3CE;
constexpr uint16_t crtc = 0x3D4;

// The board's own bank routine of the EVBIOS boards, asked for once.
bool evbios_asked = false;
pc::far_ptr evbios_routine;

uint8_t factor_bank(uint8_t k) {
    return uint8_t(k * banks.bank_factor);
}

// Bit 5 of the miscellaneous output register (read at 3CCh, written at 3C2h): the page bit that
// several boards use as a bank bit.
void misc_page_bit(bool on) {
    uint8_t v = pc::inp(misc_read);
    pc::outp(misc_write, uint8_t(on ? v | 0x20 : v & ~0x20));
}

// ---- bank routines ----------------------------------------------------------------------------

void bank_none(uint8_t) {}

// Ahead A: GC 0Fh bit 5 enables the extensions; misc output bit 5 is bank bit 0, GC 0Dh the rest.
void bank_ahead_a(uint8_t k) {
    reg_merge(graphics, 0x0F, 0xFF, 0x20);
    misc_page_bit(k & 1);
    reg_out(graphics, 0x0D, uint8_t(k / 2));
}

// Ahead B: GC 0Dh bits 0-3 read bank, bits 4-7 write bank.
void bank_ahead_b(uint8_t k) {
    reg_merge(graphics, 0x0F, 0xFF, 0x20);
    reg_out(graphics, 0x0D, uint8_t(k | k << 4));
}

// ATI extended register B2h: bits 1-4 the bank; in mode 55h the read bank (bits 5-7 and 0) is
// made equal to the write bank.
void bank_ati(uint8_t k) {
    uint8_t value = uint8_t((reg_in(banks.ati_port, 0xB2) & 0xE1) | (k << 1));
    if (display_state.bios_ax == 0x55) {
        uint8_t v = value & 0x1E;
        value = uint8_t(v | v >> 4 | v << 4);
    }
    reg_out(banks.ati_port, 0xB2, value);
}

// Chips and Technologies: the setup sequence through 46E8h and 103h, then the extended
// registers at 3D6h: 0Bh bit 0 enables paging, 10h bits 0-5 the bank in 16 KB steps.
void bank_chips(uint8_t k) {
    pc::outp(0x46E8, 0x18);
    pc::outp(0x103, 0x80);
    pc::outp(0x46E8, 0x08);
    uint8_t v = factor_bank(k);
    if (!options.color256) v = uint8_t(v * 4);
    reg_merge(0x3D6, 0x0B, 0xFF, 0x01);
    reg_merge(0x3D6, 0x10, 0xC0, v);
}

// Everex: sequencer 08h bit 7 is bank bit 0; misc output bit 5 the inverted bank bit 1.
void bank_everex(uint8_t k) {
    reg_merge(sequencer, 0x08, 0x7F, uint8_t((k & 1) << 7));
    misc_page_bit(!(k & 2));
}

// The EVBIOS boards: service 10h AX=7000h, BX=4 gives the board's bank routine in ES:DI, which
// takes the bank in DL.
void bank_evbios(uint8_t k) {
    if (!evbios_asked) {
        pc::regs r;
        r.ax = 0x7000;
        r.bx = 4;
        pc::int86(0x10, r);
        evbios_routine = {r.es, r.di};
        evbios_asked = true;
    }
    if (evbios_routine.is_null()) return;
    pc::regs r;
    r.set_dl(k);
    pc::call_far(evbios_routine, r);
}

// Genoa: sequencer 06h bits 0-2 read bank, 3-5 write bank, bit 6 set.
void bank_genoa(uint8_t k) {
    uint8_t v = k & 7;
    reg_merge(sequencer, 0x06, 0x80, uint8_t(v | v << 3 | 0x40));
}

// Headland: sequencer 06h EAh unlocks; FCh set up; the bank bits spread over misc output bit
// 5, F9h bit 0 and F6h bits 0-3 (read and write bank).
void bank_headland(uint8_t k) {
    reg_out(sequencer, 0x06, 0xEA);
    reg_merge(sequencer, 0xFC, 0xF9, 0x04);
    if (options.color256) {
        misc_page_bit(k & 2);
        reg_merge(sequencer, 0xF9, 0xFE, uint8_t(k & 1));
    } else {
        k = uint8_t(k * 4);
    }
    uint8_t high = k & 0x0C;
    reg_merge(sequencer, 0xF6, 0x70, uint8_t(0xC0 | high | high >> 2));
}

// Oak: extended register 11h at 3DEh, bits 0-3 read bank, bits 4-7 write bank.
void bank_oak(uint8_t k) {
    reg_out(0x3DE, 0x11, uint8_t(k | k << 4));
}

// Paradise / Western Digital: GC 0Fh 05h unlocks; GC 09h is the bank in granularity units.
void bank_paradise(uint8_t k) {
    reg_out(graphics, 0x0F, 0x05);
    reg_out(graphics, 0x09, factor_bank(k));
}

// Trident 8800BR: 128 KB map at A000h, old-mode registers (a write to sequencer 0Bh); misc
// output bit 5 is inverted bank bit 1, sequencer 0Eh bit 1 bank bit 2; bank bit 0 is the half
// of the 128 KB map (B000h for odd banks).
void bank_trident_br(uint8_t k) {
    reg_merge(graphics, 0x06, 0xF3, 0x00);
    reg_out(sequencer, 0x0B, 0x00);
    misc_page_bit(!(k & 2));
    reg_merge(sequencer, 0x0E, 0xFD, uint8_t((k & 4) >> 1));
}

// Trident 8800CS / 8900: 64 KB map at A000h, new-mode registers (a read of sequencer 0Bh);
// sequencer 0Eh bits 0-3 the bank with bit 1 inverted.
void bank_trident_cs(uint8_t k) {
    reg_merge(graphics, 0x06, 0xF3, 0x04);
    reg_in(sequencer, 0x0B);
    reg_merge(sequencer, 0x0E, 0xF0, uint8_t(k ^ 2));
}

// Tseng ET3000: 3CDh bits 0-2 write bank, 3-5 read bank, bit 6 64 KB segments.
void bank_tseng3000(uint8_t k) {
    pc::outp(0x3CD, uint8_t(k | k << 3 | 0x40));
}

// Tseng ET4000: 3CDh bits 0-3 write bank, 4-7 read bank.
void bank_tseng4000(uint8_t k) {
    pc::outp(0x3CD, uint8_t(k | k << 4));
}

// Video Seven: the board's BIOS selects the bank (service 10h AH=05h, AL=bank).
void bank_video7(uint8_t k) {
    pc::enable_interrupts();
    pc::regs r;
    r.set_ah(0x05);
    r.set_al(k);
    pc::int86(0x10, r);
}

// VESA: window control (4F05h), the position in granularity units, for window A and/or B.
void bank_vesa(uint8_t k) {
    uint16_t position = uint16_t(k * banks.bank_factor);
    for (uint8_t window = 0; window < 2; ++window) {
        if (!(window == 0 ? banks.vesa_win_a : banks.vesa_win_b)) continue;
        pc::regs r;
        r.ax = 0x4F05;
        r.bx = window;
        r.dx = position;
        pc::int86(0x10, r);
    }
}

// Zymos: new-mode registers (a read of sequencer 0Bh); sequencer 0Eh the bank, bit 1 inverted.
void bank_zymos(uint8_t k) {
    reg_in(sequencer, 0x0B);
    reg_out(sequencer, 0x0E, uint8_t(k ^ 2));
}

// S3: CRTC 35h bits 0-3 the bank; the board switches banks only in its extended modes.
void bank_s3(uint8_t k) {
    bool extended = options.color256 ? display_state.screen_w > 320 : display_state.screen_w > 640;
    if (!extended) return;
    reg_merge(crtc, 0x35, 0xF0, k);
}

// NCR: sequencer 18h:19h the window position in bytes / 64.
void bank_ncr(uint8_t k) {
    uint16_t position = uint16_t(k * 1024);
    reg_out(sequencer, 0x18, uint8_t(position >> 8));
    reg_out(sequencer, 0x19, uint8_t(position));
}

// Realtek: 3D7h the bank.
void bank_realtek(uint8_t k) {
    pc::outp(0x3D7, k);
}

// Compaq QVision: GC 45h the bank in granularity units.
void bank_qvision(uint8_t k) {
    reg_out(graphics, 0x45, factor_bank(k));
}

// Primus: 3D6h read bank, 3D7h write bank.
void bank_primus(uint8_t k) {
    pc::outp(0x3D6, k);
    pc::outp(0x3D7, k);
}

// Acumos: sequencer 06h 12h unlocks; GC 09h the bank.
void bank_acumos(uint8_t k) {
    reg_out(sequencer, 0x06, 0x12);
    reg_out(graphics, 0x09, k);
}

// ---- display start bits 16-18 ------------------------------------------------------------------

void start_none(uint8_t) {}

// ATI extended register B0h bit 6: start address bit 16.
void start_ati_old(uint8_t h) {
    reg_merge(banks.ati_port, 0xB0, 0xBF, uint8_t((h & 1) << 6));
}

// ATI extended register B0h bits 6-7: start address bits 16-17.
void start_ati_new(uint8_t h) {
    reg_merge(banks.ati_port, 0xB0, 0x3F, uint8_t((h & 3) << 6));
}

// CRTC 23h bit 1: start address bit 16 (the register written whole).
void start_crtc23(uint8_t h) {
    reg_out(crtc, 0x23, uint8_t((h & 1) << 1));
}

// CRTC 33h: start address bits 16-19 (Tseng ET4000).
void start_tseng4000(uint8_t h) {
    reg_out(crtc, 0x33, h);
}

// CRTC 1Eh bit 5: start address bit 16.
void start_zymos(uint8_t h) {
    reg_merge(crtc, 0x1E, 0xDF, uint8_t((h & 1) << 5));
}

// CRTC 31h bits 4-5: start address bits 16-17.
void start_s3(uint8_t h) {
    reg_merge(crtc, 0x31, 0xCF, uint8_t((h & 3) << 4));
}

// CRTC 31h bits 0-3: start address bits 16-19.
void start_ncr(uint8_t h) {
    reg_merge(crtc, 0x31, 0xF0, uint8_t(h & 0x0F));
}

// GC 21h bits 0-2: start address bits 16-18.
void start_primus(uint8_t h) {
    reg_merge(graphics, 0x21, 0xF8, uint8_t(h & 7));
}

// Which index registers a bank routine selects: their index is saved before the routine and
// written back after it, so the code the routine interrupted finds its register selected.
constexpr uint8_t uses_sequencer = 1;
constexpr uint8_t uses_graphics = 2;
constexpr uint8_t uses_crtc = 4;

struct chipset_routines {
    void (*bank)(uint8_t k);
    uint8_t index_units;
    void (*start_high)(uint8_t h);
};

constexpr std::array<chipset_routines, 29> routines{{
    {bank_none, 0, start_none},                                    // 0 GENERIC
    {bank_ahead_a, uses_graphics, start_none},                     // 1 AHEADA
    {bank_ahead_b, uses_graphics, start_none},                     // 2 AHEADB
    {bank_ati, 0, start_ati_old},                                  // 3 ATIOLD
    {bank_ati, 0, start_ati_new},                                  // 4 ATINEW
    {bank_none, 0, start_none},                                    // 5 CIRRUS
    {bank_chips, 0, start_none},                                   // 6 CHIPSTECH
    {bank_everex, uses_sequencer, start_crtc23},                   // 7 EVEREX
    {bank_evbios, 0, start_none},                                  // 8 EVBIOS
    {bank_genoa, uses_sequencer, start_crtc23},                    // 9 GENOA
    {bank_headland, uses_sequencer, start_none},                   // 10 HEADLAND
    {bank_oak, 0, start_none},                                     // 11 OAK
    {bank_paradise, uses_graphics, start_none},                    // 12 PARADISE
    {bank_trident_br, uses_sequencer | uses_graphics, start_none}, // 13 TRI88BR
    {bank_trident_cs, uses_sequencer | uses_graphics, start_none}, // 14 TRI88CS
    {bank_trident_cs, uses_sequencer | uses_graphics, start_none}, // 15 TRI89
    {bank_tseng3000, 0, start_crtc23},                             // 16 TS3000
    {bank_tseng4000, 0, start_tseng4000},                          // 17 TS4000
    {bank_tseng4000, 0, start_tseng4000},                          // 18 TS4000HI
    {bank_paradise, uses_graphics, start_none},                    // 19 WD90C
    {bank_video7, 0, start_none},                                  // 20 VIDEO7
    {bank_vesa, 0, start_none},                                    // 21 VESA
    {bank_zymos, uses_sequencer, start_zymos},                     // 22 ZYMOS
    {bank_s3, uses_crtc, start_s3},                                // 23 S3
    {bank_ncr, uses_sequencer, start_ncr},                         // 24 NCR
    {bank_realtek, 0, start_none},                                 // 25 REALTEK
    {bank_qvision, uses_graphics, start_none},                     // 26 QVISION
    {bank_primus, 0, start_primus},                                // 27 PRIMUS
    {bank_acumos, uses_sequencer | uses_graphics, start_none},     // 28 ACUMOS
}};

const chipset_routines& board_routines() {
    return routines[display.chipset < routines.size() ? display.chipset : 0];
}

void program_bank(uint8_t k) {
    const chipset_routines& board = board_routines();
    uint8_t seq_index = 0, gc_index = 0, crtc_index = 0;
    if (board.index_units & uses_sequencer) seq_index = pc::inp(sequencer);
    if (board.index_units & uses_graphics) gc_index = pc::inp(graphics);
    if (board.index_units & uses_crtc) crtc_index = pc::inp(crtc);
    board.bank(k);
    if (board.index_units & uses_sequencer) pc::outp(sequencer, seq_index);
    if (board.index_units & uses_graphics) pc::outp(graphics, gc_index);
    if (board.index_units & uses_crtc) pc::outp(crtc, crtc_index);
}

} // namespace

uint8_t reg_in(uint16_t port, uint8_t index) {
    pc::outp(port, index);
    return pc::inp(uint16_t(port + 1));
}

void reg_out(uint16_t port, uint8_t index, uint8_t value) {
    pc::outp(port, index);
    pc::outp(uint16_t(port + 1), value);
}

void reg_merge(uint16_t port, uint8_t index, uint8_t keep, uint8_t bits) {
    reg_out(port, index, uint8_t((reg_in(port, index) & keep) | bits));
}

uint16_t bank_segment(int16_t k) {
    return banks.odd_bank && (k & 1) ? 0xB000 : 0xA000;
}

void set_bank() {
    if (banks.frame_mode) return;
    banks.window_segment = bank_segment(banks.cur_bank);
    if (banks.bank_count <= 1) return;
    pc::disable_interrupts();
    uint16_t k = uint16_t(banks.cur_bank);
    if (banks.cur_bank != banks.last_bank && k < banks.mem_units) program_bank(uint8_t(k));
    pc::enable_interrupts();
    banks.last_bank = banks.cur_bank;
}

void select_bank_zero() {
    banks.cur_bank = 0;
    set_bank();
}

void next_bank() {
    if (banks.frame_mode) {
        banks.window_segment = uint16_t(banks.window_segment + 0x1000);
        return;
    }
    ++banks.cur_bank;
    set_bank();
}

void set_display_start(uint32_t address) {
    reg_out(crtc, 0x0D, uint8_t(address));
    reg_out(crtc, 0x0C, uint8_t(address >> 8));
    board_routines().start_high(uint8_t((address >> 16) & 7));
}

void reset_banks() {
    banks = bank_record{};
    evbios_asked = false;
    evbios_routine = {};
}
