// The SSTV reader (the extensions "HR?"): slow-scan television frames of 256 x 240 pixels without
// a header, three bytes red, green, blue of 0-63 a pixel, top row first.  The rows come through
// the row-source decode loop with the Targa row fetch, which widens the 6-bit samples to 8 bits.
#pragma once

#include "readers/sstv_records.h"

#include <cstdint>

// The reader of the format table: pass 0 the header pass (0: every file is a frame); pass 1 the
// decode pass to `destination` (the last poll's result, 27 after ESC).
int16_t read_sstv(int16_t pass, uint16_t destination, int16_t to_memory);
