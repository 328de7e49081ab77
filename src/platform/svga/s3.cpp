// S3 86C911/924 boards: the S3 VGA registers CRTC 30h-3Fh, writable once CRTC 38h holds the key
// 48h.
#include "platform/svga/board.h"

namespace pc::svga {

namespace {

constexpr uint8_t register_key = 0x48;

} // namespace

void s3_reset() {
    for (uint8_t i = 0x31; i <= 0x3F; ++i)
        crtc(i) = 0;
}

// CRTC 35h (R/W): bits 0-3 = bank, for reads and writes, while CRTC 31h bit 0 (base address
// offset) is set.
void s3_decode() {
    uint32_t bank = bit(crtc(0x31), 0) ? crtc(0x35) & 0x0Fu : 0;
    set_banks(bank, bank);
}

// CRTC 31h bits 4-5 = display start bits 16-17.
uint32_t s3_start_high() {
    return uint32_t(crtc(0x31) >> 4 & 0x03) << 16;
}

bool s3_accepts(register_unit unit, uint8_t index) {
    if (standard_index(unit, index)) return true;
    if (unit != register_unit::crtc) return false;
    if (index == 0x38 || index == 0x39) return true;
    return index >= 0x30 && index <= 0x3F && crtc(0x38) == register_key;
}

} // namespace pc::svga
