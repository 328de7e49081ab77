// Trident boards.  The TVGA 8800BR (TRI88BR) has only the old-mode registers and shows a
// 128 KB page at A0000h-BFFFFh; the 8800CS and 8900 (TRI88CS, TRI89) switch 64 KB banks through
// the new-mode register set, which reading sequencer 0Bh selects.  The ZYMOS boards use the
// same new-mode bank register.
#include "platform/svga/board.h"

namespace pc::svga {

namespace {

constexpr uint32_t page_size = 0x20000;

} // namespace

void tri88br_reset() {
    seq(0x0E) = 0;
}

// Miscellaneous output bit 5 = NOT page bit 0; old-mode sequencer 0Eh bit 1 = page bit 1.  The
// 128 KB page shows its first 64 KB at A000h and its second at B000h, for reads and writes.
void tri88br_decode() {
    uint32_t page = uint32_t(!bit(misc_output(), 5)) | uint32_t(bit(seq(0x0E), 1)) << 1;
    set_windows(page * page_size, page * page_size);
}

// New-mode sequencer 0Eh reads as bank 0 when it holds 02h (bit 1 is inverted).
void trident_reset() {
    seq(0x0E) = 0x02;
    crtc(0x1E) = 0;
}

// New-mode sequencer 0Eh (R/W): bits 0-3 = bank XOR 2, for reads and writes.
void trident_decode() {
    uint32_t bank = (seq(0x0E) & 0x0Fu) ^ 0x02u;
    set_banks(bank, bank);
}

bool trident_accepts(register_unit unit, uint8_t index) {
    return standard_index(unit, index) ||
           (unit == register_unit::sequencer && index >= 0x0B && index <= 0x0F) ||
           (unit == register_unit::crtc && (index == 0x1E || index == 0x1F));
}

} // namespace pc::svga
