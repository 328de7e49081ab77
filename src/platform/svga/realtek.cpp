// Realtek RTG3105/3106 boards: bank registers at 3D6h and 3D7h.  The board runs with a single
// bank (as its BIOS sets it), which 3D7h selects; 3D6h, the second bank of dual paging, is kept.
#include "platform/svga/board.h"

namespace pc::svga {

namespace {

struct realtek_banks {
    uint8_t second = 0; // 3D6h
    uint8_t bank = 0;   // 3D7h
};

realtek_banks realtek;

} // namespace

void realtek_install() {
    claim_register(0x3D6, realtek.second);
    claim_register(0x3D7, realtek.bank);
    realtek_reset();
}

void realtek_reset() {
    realtek = {};
}

// 3D7h (R/W): the bank for reads and writes.
void realtek_decode() {
    set_banks(realtek.bank & 0x0F, realtek.bank & 0x0F);
}

} // namespace pc::svga
