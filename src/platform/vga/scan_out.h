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

// Graphics modes at their native size (the timing's width and height) from the display start
// address, stepping the line pitch, wrapping within video memory; text mode as 640 x 400 with
// the font in plane 2 and the attribute colours, without the cursor (so that screenshots are
// deterministic) and with blinking characters shown steadily; the 8514/A display while the
// adapter is open.  6-bit DAC values are widened as v << 2 | v >> 4, 5- and 6-bit hi-colour
// components by repeating their top bits.  A screen switched off (sequencer 01h bit 5) is black;
// while the palette address source (3C0h index bit 5) is clear it shows the overscan colour.
// vga.h says which registers each layout reads.
screen_image scan_out();

} // namespace pc::vga
