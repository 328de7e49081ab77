// ATI VGA Wonder boards (ATIOLD: 18800, ATINEW: 28800): extended registers behind the index
// port 01CEh and the data port 01CFh.
#include "platform/svga/board.h"
#include "platform/svga/chipset.h"

namespace pc::svga {

namespace {

extended_registers ati;

} // namespace

void ati_install() {
    claim_index_data(ati_extended_port, ati);
    ati_reset();
}

void ati_reset() {
    ati = {};
}

// Extended B2h (R/W): bits 1-4 = write bank; bits 5-7 = read bank bits 0-2 and bit 0 = read
// bank bit 3, used while BEh bit 3 (dual paging) is set, else the write bank also reads.
void ati_decode() {
    uint8_t b2 = ati.value[0xB2];
    uint32_t write = b2 >> 1 & 0x0F;
    uint32_t read = bit(ati.value[0xBE], 3) ? uint32_t(b2 >> 5 | (b2 & 1) << 3) : write;
    set_banks(read, write);
}

// Extended B0h bit 6 = display start bit 16 (18800).
uint32_t ati_old_start_high() {
    return uint32_t(ati.value[0xB0] >> 6 & 1) << 16;
}

// Extended B0h bits 6-7 = display start bits 16-17 (28800).
uint32_t ati_new_start_high() {
    return uint32_t(ati.value[0xB0] >> 6) << 16;
}

} // namespace pc::svga
