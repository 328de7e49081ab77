// The windows of the VESA board: the VESA BIOS (function 4F05h) places window A over the A000h
// half of the CPU window and window B over the B000h half, in units of the window granularity.
#include "platform/svga/board.h"
#include "platform/svga/chipset.h"

#include <array>

namespace pc::svga {

namespace {

struct vesa_windows {
    std::array<uint16_t, 2> position{};
    std::array<uint8_t, 2> granularity_kb{64, 64};
};

vesa_windows windows;

uint32_t window_base(size_t w) {
    return uint32_t(windows.position[w]) * windows.granularity_kb[w] * 1024;
}

} // namespace

void vesa_set_window(uint8_t window, uint16_t position, uint8_t granularity_kb) {
    size_t w = window & 1;
    windows.position[w] = position;
    windows.granularity_kb[w] = granularity_kb;
    registers_changed();
}

uint16_t vesa_window(uint8_t window) {
    return windows.position[window & 1];
}

void vesa_reset() {
    windows = {};
    keep_register_bytes({reinterpret_cast<uint8_t*>(&windows), sizeof windows});
}

void vesa_decode() {
    vga::card_state& card = vga::device_card();
    for (size_t w = 0; w < 2; ++w) {
        uint32_t base = in_video_memory(window_base(w));
        card.read_base[w] = base;
        card.write_base[w] = base;
    }
}

} // namespace pc::svga
