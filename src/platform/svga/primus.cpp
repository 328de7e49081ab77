// Primus P2000 boards: write bank at 3D6h, read bank at 3D7h, display-start bits in GC 21h.
#include "platform/svga/board.h"

namespace pc::svga {

namespace {

struct primus_banks {
    uint8_t write = 0; // 3D6h
    uint8_t read = 0;  // 3D7h
};

primus_banks primus;

} // namespace

void primus_install() {
    claim_register(0x3D6, primus.write);
    claim_register(0x3D7, primus.read);
    primus_reset();
}

void primus_reset() {
    primus = {};
    gc(0x21) = 0;
}

// 3D6h (R/W): write bank; 3D7h (R/W): read bank.
void primus_decode() {
    set_banks(primus.read, primus.write);
}

// GC 21h bits 0-2 = display start bits 16-18.
uint32_t primus_start_high() {
    return uint32_t(gc(0x21) & 0x07) << 16;
}

bool primus_accepts(register_unit unit, uint8_t index) {
    return standard_index(unit, index) || (unit == register_unit::graphics && index == 0x21);
}

} // namespace pc::svga
