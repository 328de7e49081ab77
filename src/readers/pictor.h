// The PIC reader (the extensions "PI?"): Pictor / PC Paint pictures (signature 1234h), packed in
// blocks with a run marker, as one plane of 8 bits ("Pictor VGA"), one plane of two 4-bit pixels
// a byte ("PC Paint EGA") or bit planes ("Pictor EGA"); Viewpoint pictures (raw rows behind a
// 16-byte header that starts with the width 640, 800 or 1024) in a fixed colour cube; and "AV"
// pictures, 320 x 200 raw rows behind their palette.
#pragma once

#include "readers/pictor_records.h"

#include <cstdint>

// The reader of the format table: pass 0 the header pass (256 for Viewpoint and "AV" pictures,
// the palette kind for Pictor pictures, -2 for another signature, -3 for a short header or
// palette or a palette field out of bounds); pass 1 the decode pass to `destination` (27 after
// ESC, else the last non-zero key a poll returned, 0 for none).
int16_t read_pictor(int16_t pass, uint16_t destination, int16_t to_memory);

void reset_pictor();
