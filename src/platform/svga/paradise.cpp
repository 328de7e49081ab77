// Paradise / Western Digital boards (PARADISE, WD90C): the PR registers in the graphics
// controller, GC 09h-0Eh, writable once PR5 (GC 0Fh) holds the key 5 in bits 0-2.
#include "platform/svga/board.h"

namespace pc::svga {

namespace {

constexpr uint32_t granularity = 4 * 1024;

} // namespace

bool paradise_unlocked() {
    return (gc(0x0F) & 0x07) == 0x05;
}

void paradise_reset() {
    for (uint8_t i = 0x09; i <= 0x0F; ++i)
        gc(i) = 0;
}

// PR0A, GC 09h (R/W): the offset of the A000h window in 4 KB units, for reads and writes.
void paradise_decode() {
    uint32_t base = gc(0x09) * granularity;
    set_windows(base, base);
}

bool paradise_accepts(register_unit unit, uint8_t index) {
    if (standard_index(unit, index)) return true;
    if (unit != register_unit::graphics) return false;
    return index == 0x0F || (index >= 0x09 && index <= 0x0E && paradise_unlocked());
}

} // namespace pc::svga
