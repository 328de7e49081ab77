// Oak OTI-067 boards: extended registers behind 3DEh (index) and 3DFh (data).
#include "platform/svga/board.h"

namespace pc::svga {

namespace {

extended_registers oak;

} // namespace

void oak_install() {
    claim_index_data(0x3DE, oak);
    oak_reset();
}

void oak_reset() {
    oak = {};
}

// Extended 11h (R/W): bits 0-3 = write bank, bits 4-7 = read bank.
void oak_decode() {
    set_banks(oak.value[0x11] >> 4, oak.value[0x11] & 0x0F);
}

} // namespace pc::svga
