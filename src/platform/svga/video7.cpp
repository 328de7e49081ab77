// The BIOS of the Video Seven boards (VIDEO7): in graphics modes, int 10h AH=05h selects the
// bank AL in the Video Seven registers (headland.cpp); in text mode AH=05h stays the standard
// page select.
#include "platform/svga/board.h"
#include "platform/svga/chipset.h"

#include "platform/ports.h"

namespace pc::svga {

namespace {

constexpr uint16_t seq_port = 0x3C4;

void modify_seq(uint8_t index, uint8_t keep, uint8_t set) {
    write_indexed(seq_port, index, uint8_t((read_indexed(seq_port, index) & keep) | set));
}

} // namespace

bool video7_service(regs& r) {
    if (r.ah() != 0x05 || vga::device_card().timing.layout == vga::pixel_layout::text) return false;
    uint8_t bank = r.al();
    uint8_t saved_index = inp(seq_port);
    write_indexed(seq_port, 0x06, 0xEA);
    modify_seq(0xFC, 0xF9, 0x04);
    if (chain4()) {
        uint8_t misc = inp(0x3CC);
        outp(0x3C2, uint8_t(bit(bank, 1) ? misc | 0x20 : misc & ~0x20));
        modify_seq(0xF9, 0xFE, bank & 1);
    } else {
        bank = uint8_t(bank * 4); // the bank registers count all-plane memory
    }
    modify_seq(0xF6, 0x70, uint8_t(0xC0 | (bank & 0x0C) | (bank & 0x0C) >> 2));
    outp(seq_port, saved_index);
    return true;
}

} // namespace pc::svga
