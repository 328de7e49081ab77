// The working palette (the colours of the picture on the screen, 256 entries of red, green,
// blue, 8 bits each; the DAC gets each value divided by 4) and the copy the viewing commands
// put back, with the read-back of the DAC into the working palette.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t palette_bytes = 768;

extern uint8_t working_palette[palette_bytes];
extern uint8_t saved_palette[palette_bytes];

// The 256 DAC registers (BIOS 1017h, through `line_buffer`) into the working palette, each
// 6-bit value times 4.
void read_dac();

void reset_screen_palette();
