// Ahead Systems V5000 boards (AHEADA, AHEADB): extended graphics controller registers
// 0Ch-0Eh, reachable once 0Fh has bit 5 set.
#include "platform/svga/board.h"

namespace pc::svga {

namespace {

// GC 0Fh (R/W): bit 5 enables the extended registers.
bool extensions_on() {
    return bit(gc(0x0F), 5);
}

} // namespace

void ahead_reset() {
    for (uint8_t i = 0x0C; i <= 0x0F; ++i)
        gc(i) = 0;
}

// Ahead A: GC 0Dh bits 0-2 = bank bits 1-3; miscellaneous output bit 5 = bank bit 0 while the
// extensions are on.  One bank for reads and writes.
void ahead_a_decode() {
    uint32_t bank = uint32_t(gc(0x0D) & 0x07) << 1;
    if (extensions_on() && bit(misc_output(), 5)) bank |= 1;
    set_banks(bank, bank);
}

// Ahead B: GC 0Dh bits 0-3 = write bank, bits 4-7 = read bank.
void ahead_b_decode() {
    set_banks(gc(0x0D) >> 4, gc(0x0D) & 0x0F);
}

bool ahead_accepts(register_unit unit, uint8_t index) {
    if (standard_index(unit, index)) return true;
    if (unit != register_unit::graphics) return false;
    return index == 0x0F || (index >= 0x0C && index <= 0x0E && extensions_on());
}

} // namespace pc::svga
