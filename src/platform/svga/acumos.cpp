// Acumos AVGA boards: the offset register GC 09h, writable once sequencer 06h holds the key
// 12h.
#include "platform/svga/board.h"

namespace pc::svga {

namespace {

constexpr uint8_t unlock_key = 0x12;

} // namespace

void acumos_reset() {
    seq(0x06) = 0;
    for (uint8_t i = 0x09; i <= 0x0B; ++i)
        gc(i) = 0;
}

// GC 09h (R/W): the bank of the window in 64 KB steps, for reads and writes.
void acumos_decode() {
    set_banks(gc(0x09), gc(0x09));
}

bool acumos_accepts(register_unit unit, uint8_t index) {
    if (standard_index(unit, index)) return true;
    if (unit == register_unit::sequencer) return index == 0x06;
    return unit == register_unit::graphics && index >= 0x09 && index <= 0x0B &&
           seq(0x06) == unlock_key;
}

} // namespace pc::svga
