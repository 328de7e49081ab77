// Tseng Labs boards: ET3000 (TS3000) and ET4000 (TS4000, TS4000HI), with the segment select
// register at 3CDh.
#include "platform/svga/board.h"

namespace pc::svga {

namespace {

uint8_t segment_select;

} // namespace

void tseng_install() {
    claim_register(0x3CD, segment_select);
    tseng_reset();
}

void tseng_reset() {
    segment_select = 0;
    crtc(0x23) = 0;
    crtc(0x33) = 0;
}

// ET3000 3CDh (R/W): segment select: bits 0-2 write bank, 3-5 read bank, 6-7 segment size
// (01: 64 KB).
void ts3000_decode() {
    set_banks(segment_select >> 3 & 0x07, segment_select & 0x07);
}

// ET4000 3CDh (R/W): segment select: bits 0-3 write bank, 4-7 read bank.
void ts4000_decode() {
    set_banks(segment_select >> 4, segment_select & 0x0F);
}

bool ts3000_accepts(register_unit unit, uint8_t index) {
    return standard_index(unit, index) ||
           (unit == register_unit::sequencer && (index == 0x06 || index == 0x07)) ||
           (unit == register_unit::crtc && index >= 0x23 && index <= 0x25);
}

bool ts4000_accepts(register_unit unit, uint8_t index) {
    return standard_index(unit, index) ||
           (unit == register_unit::sequencer && (index == 0x06 || index == 0x07)) ||
           (unit == register_unit::crtc && index >= 0x32 && index <= 0x37);
}

// ET3000 CRTC 23h bit 1 = display start bit 16.
uint32_t crtc23_start_high() {
    return uint32_t(bit(crtc(0x23), 1)) << 16;
}

// ET4000 CRTC 33h bits 0-3 = display start bits 16-19.
uint32_t ts4000_start_high() {
    return uint32_t(crtc(0x33) & 0x0F) << 16;
}

} // namespace pc::svga
