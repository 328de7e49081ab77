/*
 * Keeps the working and saved palettes, and refills the working one from the DAC through
 * line_buffer, whose previous contents are lost.
 */
#include "display/screen_palette.h"

#include "platform/interrupts.h"
#include "shell/dos_calls.h"
#include "shell/line_buffer.h"

#include <cstring>

uint8_t working_palette[palette_bytes] = {};
uint8_t saved_palette[palette_bytes] = {};

void read_dac() {
    pc::far_ptr buffer = far_of(line_buffer);
    pc::regs r;
    r.ax = 0x1017;
    r.bx = 0;   // first register
    r.cx = 256; // count
    r.es = buffer.segment;
    r.dx = buffer.offset;
    pc::int86(0x10, r);
    // The largest 6-bit value, 63, becomes 252 rather than 255.
    for (size_t i = 0; i < palette_bytes; ++i)
        working_palette[i] = uint8_t(line_buffer[i] * 4);
}

void reset_screen_palette() {
    std::memset(working_palette, 0, palette_bytes);
    std::memset(saved_palette, 0, palette_bytes);
}
