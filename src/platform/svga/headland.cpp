// Headland / Video Seven boards (HEADLAND, VIDEO7): the extended sequencer registers 80h-FFh,
// reachable after the key EAh is written to sequencer 06h (any other value locks them again).
#include "platform/svga/board.h"

namespace pc::svga {

namespace {

constexpr uint8_t unlock_key = 0xEA;

bool unlocked() {
    return seq(0x06) == unlock_key;
}

} // namespace

void headland_reset() {
    for (int i = 0x80; i <= 0xFF; ++i)
        seq(uint8_t(i)) = 0;
    seq(0x06) = 0;
}

// Sequencer F6h (R/W): bits 0-1 = write bank bits 2-3, bits 2-3 = read bank bits 2-3.  In the
// extended 256-colour addressing (FCh bit 2, in chain-4) sequencer F9h bit 0 gives bank bit 0
// and miscellaneous output bit 5 bank bit 1, for both.  In planar modes the bank counts 64 KB of
// all-plane memory, so a plane sees a quarter of it.
void headland_decode() {
    uint32_t write = uint32_t(seq(0xF6) & 0x03) << 2;
    uint32_t read = uint32_t(seq(0xF6) & 0x0C);
    if (!chain4()) {
        set_windows(read * 0x10000 / 4, write * 0x10000 / 4);
        return;
    }
    if (bit(seq(0xFC), 2)) {
        uint32_t low = uint32_t(bit(seq(0xF9), 0)) | uint32_t(bit(misc_output(), 5)) << 1;
        write |= low;
        read |= low;
    }
    set_banks(read, write);
}

bool headland_accepts(register_unit unit, uint8_t index) {
    if (standard_index(unit, index)) return true;
    if (unit != register_unit::sequencer) return false;
    return index == 0x06 || (index >= 0x80 && unlocked());
}

} // namespace pc::svga
