// The BMP reader (Windows 3.0 and OS/2 Presentation Manager bitmaps, and the later Windows
// headers of 52, 56, 108 and 124 bytes; the extensions "BM?"): the header pass reads the file
// header, the information header (with its bit-field masks) and the colour table; the decode
// pass is the row-source decode loop with the BMP row fetch, bottom row first (top row first for
// a negative height), plain rows of 1, 4, 8 or 24 bits per pixel, 16- or 32-bit pixels turned
// into 24-bit blue, green, red through their masks (the alpha passed over), or run-length packed
// rows (RLE8, RLE4) with their deltas and end-of-line and end-of-picture codes.
#pragma once

#include <cstdint>

// The reader of the format table: pass 0 the header pass (the palette kind, 0 or 1; -2 without
// the "BM" signature; -3 for a short header, masks or colour table or an information header of
// another size; -7 for a depth or packing it cannot show); pass 1 the decode pass
// (the last poll's result, 27 after ESC, 0 at the end-of-picture code, -3 when the pixel data
// ends before the picture does).
int16_t read_bmp(int16_t pass, uint16_t destination, int16_t to_memory);

// The reader's state as at start-up.
void reset_bmp();
