// The MacPaint reader (the extensions "MA?"): black-and-white pictures of 576 x 720 pixels,
// PackBits-packed, with or without a MacBinary header in front.
#pragma once

#include <cstdint>

// The reader of the format table: pass 0 the header pass (0, or -3 for a file shorter than
// 128 bytes); pass 1 the decode pass to `destination` (27 after ESC, else the last non-zero key
// a poll returned, 0 for none).  A file whose data ends early shows the rows it holds.
int16_t read_macpaint(int16_t pass, uint16_t destination, int16_t to_memory);
