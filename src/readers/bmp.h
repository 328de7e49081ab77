// The BMP reader (Windows 3.0 and OS/2 Presentation Manager bitmaps; the extensions "BM?"): the
// header pass reads the file header, the information header and the colour table; the decode
// pass is the row-source decode loop with the BMP row fetch, bottom row first, plain rows of 1,
// 4, 8 or 24 bits per pixel, or run-length packed rows (RLE8, RLE4) with their deltas and
// end-of-line and end-of-picture codes.
#pragma once

#include <cstdint>

// The reader of the format table: pass 0 the header pass (the palette kind, 0 or 1; -2 without
// the "BM" signature; -3 for a short header or colour table or an information header that is
// neither 40 nor 12 bytes; -7 for a depth or packing it cannot show); pass 1 the decode pass
// (the last poll's result, 27 after ESC, 0 at the end-of-picture code, -3 when the pixel data
// ends before the picture does).
int16_t read_bmp(int16_t pass, uint16_t destination, int16_t to_memory);

// The reader's state as at start-up.
void reset_bmp();
