// Everex Viewpoint boards (EVEREX, EVBIOS).  EVBIOS boards are driven through the bank routine
// of their BIOS, which int 10h AX=7000h BX=4 hands out.
#include "platform/svga/board.h"
#include "platform/svga/chipset.h"

#include "platform/ports.h"

namespace pc::svga {

namespace {

constexpr uint16_t seq_port = 0x3C4;

far_ptr bank_routine;

// The BIOS bank routine (called far, DL = bank): sequencer 08h bit 7 = bank bit 0,
// miscellaneous output bit 5 = NOT bank bit 1; the sequencer index is kept.
void select_bank(regs& r) {
    uint8_t bank = r.dl();
    uint8_t saved_index = inp(seq_port);
    uint8_t mode = read_indexed(seq_port, 0x08);
    write_indexed(seq_port, 0x08, uint8_t((mode & 0x7F) | (bank & 1) << 7));
    uint8_t misc = inp(0x3CC);
    outp(0x3C2, uint8_t(bit(bank, 1) ? misc & ~0x20 : misc | 0x20));
    outp(seq_port, saved_index);
}

} // namespace

void everex_reset() {
    seq(0x08) = 0;
    crtc(0x23) = 0;
}

// Sequencer 08h bit 7 = bank bit 0; miscellaneous output bit 5 = NOT bank bit 1.  One bank for
// reads and writes.
void everex_decode() {
    uint32_t bank = uint32_t(bit(seq(0x08), 7)) | uint32_t(!bit(misc_output(), 5)) << 1;
    set_banks(bank, bank);
}

bool everex_accepts(register_unit unit, uint8_t index) {
    return standard_index(unit, index) || (unit == register_unit::sequencer && index == 0x08) ||
           (unit == register_unit::crtc && index == 0x23);
}

void evbios_install() {
    bank_routine = install_routine(select_bank);
    everex_reset();
}

// Int 10h AX=7000h BX=4: ES:DI = the far address of the bank routine.
bool evbios_service(regs& r) {
    if (r.ax != 0x7000 || r.bx != 4) return false;
    r.es = bank_routine.segment;
    r.di = bank_routine.offset;
    return true;
}

} // namespace pc::svga
