// NCR 77C22 boards: extended sequencer registers 06h-1Fh and CRT controller registers 30h-3Fh,
// writable while sequencer 05h bit 0 is set.
#include "platform/svga/board.h"

namespace pc::svga {

namespace {

constexpr uint32_t offset_unit = 64; // the host offset counts 64-byte steps

bool unlocked() {
    return bit(seq(0x05), 0);
}

} // namespace

void ncr_reset() {
    for (uint8_t i = 0x05; i <= 0x1F; ++i)
        seq(i) = 0;
    for (uint8_t i = 0x30; i <= 0x3F; ++i)
        crtc(i) = 0;
}

// Sequencer 18h/19h (R/W): the primary host offset, high and low byte, in 64-byte steps; it
// places the window for reads and writes while sequencer 1Eh bits 3-4 (extended memory mapping)
// are both set.
void ncr_decode() {
    uint32_t base = 0;
    if ((seq(0x1E) & 0x18) == 0x18) base = uint32_t(seq(0x18) << 8 | seq(0x19)) * offset_unit;
    set_windows(base, base);
}

// CRTC 31h bits 0-3 = display start bits 16-19.
uint32_t ncr_start_high() {
    return uint32_t(crtc(0x31) & 0x0F) << 16;
}

bool ncr_accepts(register_unit unit, uint8_t index) {
    if (standard_index(unit, index)) return true;
    if (unit == register_unit::sequencer)
        return index == 0x05 || (index >= 0x06 && index <= 0x1F && unlocked());
    if (unit == register_unit::crtc) return index >= 0x30 && index <= 0x3F && unlocked();
    return false;
}

} // namespace pc::svga
