// The screen read back: the pixels of video memory in every kind of mode (the 8514/A through its
// block reads, the four planes through the read map select, packed and linear memory through the
// bank window), along a row or down a column.  The frame copies, the redraws through the colour
// map, the grey conversion and the writers read the screen through these.
#pragma once

#include <cstdint>

// Reads `count` pixels from screen pixel (x, y) along the row (direction 1) or down the column
// (direction 0) into `destination` (a near block, as `line_buffer` is): one byte per pixel (in the
// planar modes made of `planes` planes), the bytes of each pixel in the modes of more than one byte
// per pixel.  Reads go to the screen, also while the picture being shown goes to a picture frame.
void read_screen_line(uint16_t y, uint16_t x, int16_t direction, uint16_t count,
                      uint8_t* destination, uint8_t planes);
constexpr int16_t along_column = 0;
constexpr int16_t along_row = 1;

// Reads `count` bytes of screen row `y` from byte `x_bytes` into `destination` (one byte per
// pixel in the 16-colour modes; a near block on the 8514/A), as the frame copies read their rows.
void read_screen_bytes(uint16_t x_bytes, uint16_t y, uint16_t count, uint8_t* destination);

// The four planes of planar screen row `y` from plane byte `x_byte`: `bytes` bytes of each,
// plane 0 first, one plane after another into `destination`; to the screen, as read_screen_line.
void read_screen_planes(uint16_t y, uint16_t x_byte, uint16_t bytes, uint8_t* destination);
