// Genoa GVGA boards: the segment register in the sequencer.
#include "platform/svga/board.h"

namespace pc::svga {

void genoa_reset() {
    seq(0x06) = 0x40;
    crtc(0x23) = 0;
}

// Sequencer 06h (R/W): bits 0-2 = read bank, bits 3-5 = write bank, bit 6 = 64 KB segments.
void genoa_decode() {
    set_banks(seq(0x06) & 0x07, seq(0x06) >> 3 & 0x07);
}

bool genoa_accepts(register_unit unit, uint8_t index) {
    return standard_index(unit, index) ||
           (unit == register_unit::sequencer && index >= 0x06 && index <= 0x08) ||
           (unit == register_unit::crtc && index == 0x23);
}

} // namespace pc::svga
