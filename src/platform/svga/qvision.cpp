// Compaq QVision boards: the page register GC 45h, writable while GC 0Fh holds the key 5 in
// bits 0-2.
#include "platform/svga/board.h"

namespace pc::svga {

namespace {

constexpr uint32_t granularity = 4 * 1024;

} // namespace

void qvision_reset() {
    gc(0x0F) = 0;
    for (uint8_t i = 0x40; i <= 0x4F; ++i)
        gc(i) = 0;
}

// GC 45h (R/W): page register 0, the offset of the window in 4 KB units, for reads and writes.
void qvision_decode() {
    uint32_t base = gc(0x45) * granularity;
    set_windows(base, base);
}

bool qvision_accepts(register_unit unit, uint8_t index) {
    if (standard_index(unit, index)) return true;
    if (unit != register_unit::graphics) return false;
    return index == 0x0F || (index >= 0x40 && index <= 0x4F && paradise_unlocked());
}

} // namespace pc::svga
