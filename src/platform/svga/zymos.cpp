// Zymos Poach boards: the Trident new-mode bank register (trident.cpp) and a display-start bit
// in the CRT controller.
#include "platform/svga/board.h"

namespace pc::svga {

// CRTC 1Eh bit 5 = display start bit 16.
uint32_t zymos_start_high() {
    return uint32_t(bit(crtc(0x1E), 5)) << 16;
}

} // namespace pc::svga
