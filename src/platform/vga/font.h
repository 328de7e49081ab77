// The PC character set of the stand-in board in code page 437 order (the box-drawing
// characters at B3h-DAh, the graphic characters at 01h-1Fh and 7Fh), as the video BIOS loads
// it into plane 2 and as the program draws graphics text with it.  One byte per pixel row from
// the top, most significant bit leftmost; glyph c starts at c * height.
#pragma once

#include <array>
#include <cstdint>

namespace pc::vga {

extern const std::array<uint8_t, 4096> font_8x16; // 256 glyphs of 16 rows
extern const std::array<uint8_t, 2048> font_8x8;  // 256 glyphs of 8 rows

} // namespace pc::vga
