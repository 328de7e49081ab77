// The PCX reader (ZSoft PCX; the extensions "PC?"): the header pass reads the 128-byte header
// and chooses the palette (the header's, the 256-colour palette at the end of a version 5 file,
// or a built-in one); the decode pass is the row-source decode loop with the PCX row fetch, top
// row first: 1-bit planes (up to 16 colours), 2 or 4 bits in one plane, 8 bits in one plane, and
// 24 bits as three 8-bit planes, every row run-length packed.
#pragma once

#include <cstdint>

// The reader of the format table: pass 0 the header pass (the palette kind, 0 or 1; -2 when the
// manufacturer byte is not 10; -3 for a short header; -7 for a layout of bits and planes it
// cannot show); pass 1 the decode pass (the last poll's result, 27 after ESC, -3 when the
// file ends before the picture does).
int16_t read_pcx(int16_t pass, uint16_t destination, int16_t to_memory);

// The reader's state as at start-up.
void reset_pcx();
