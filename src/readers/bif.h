// The BIF reader (the extensions "BI?"): grey-scale pictures of one byte a pixel behind one flag
// byte, 640 x 480 with all even rows before all odd ones (flag 0), or 320 x 240 in order.
#pragma once

#include "readers/sstv_records.h"

#include <cstdint>

// The reader of the format table: pass 0 the header pass (1, or -3 when the flag byte is
// missing); pass 1 the decode pass to `destination` (27 after ESC, else the last non-zero key a
// poll returned, 0 for none).
int16_t read_bif(int16_t pass, uint16_t destination, int16_t to_memory);

void reset_bif();
