// The scan-out: the visible screen as the monitor shows it, as 8-bit RGB.
#pragma once

#include <cstdint>
#include <vector>

namespace pc::vga {

struct screen_image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB, row by row from the top
};

// Graphics modes at their native size from the display start address, text mode as 640 x 400
// with the 8 x 16 font and the attribute colours, the 8514/A frame buffer while it is open.
// 6-bit DAC values are widened as v << 2 | v >> 4.
screen_image scan_out();

} // namespace pc::vga
