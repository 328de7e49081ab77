// Scan-line output: every picture row reaches the screen (or a picture frame in conventional
// memory) through `put_line`, which places and scales it, and `put_row`, which converts it to the
// memory layout of the mode and writes it through the 64 KB window, switching banks through the
// board's chipset (display/banks.h and display/video_window.h).  Scaled rows are widened or
// shrunk in display/scaled_rows.cpp first.
#pragma once

#include "display/banks.h"

#include <cstdint>

// Bytes per pixel of the current mode (1 when the display state gives none).
uint16_t pixel_bytes();

// Writes `count` pixels of `line_buffer` as picture row `y` from picture pixel `x`; `to_memory`
// sends it to the frame at `segment`.  Always 0: a row past the row limit is dropped silently.
int16_t put_line(uint16_t segment, uint16_t x, uint16_t y, int16_t to_memory, uint16_t count,
                 int16_t translate);
// The same `count` pixels as each of the picture rows y to y + rows - 1, as that many put_line
// calls that each got the row afresh would write them; the row is scaled, translated and doubled
// once.
void put_lines(uint16_t segment, uint16_t x, uint16_t y, int16_t to_memory, uint16_t count,
               int16_t translate, uint16_t rows);
// Drawing at screen positions over the picture on the screen (text, a redraw through the colour
// map, a second picture, the message boxes): begin_unplaced sets aside and clears the scaling,
// the doubling, the pending placement, the margins and the transparent colour, so that put_line
// writes row y from pixel x of the screen as they stand; end_unplaced puts them back.
struct unplaced_record {
    int16_t scaling = 0;
    int16_t double_size = 0;
    int16_t placement_pending = 0;
    int16_t left = 0;
    int16_t top = 0;
    uint16_t transparent = 0;
};
unplaced_record begin_unplaced();
void end_unplaced(const unplaced_record& saved);

// The device-level writer: the row already placed, position and length in bytes.  0, or -1
// when the row is at or past the row limit.
int16_t put_row(uint16_t segment, uint16_t x_bytes, uint16_t y, int16_t to_memory,
                uint16_t count_bytes, int16_t translate);
