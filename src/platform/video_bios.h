// Int 10h, the video BIOS of the stand-in board: the standard modes 3, 10h, 12h and 13h, the
// board's extended modes, the HiColor mode set AX=10F0h, palette and DAC functions, cursor and
// character output, the graphics font pointer (vector 43h), functionality and EGA information,
// and the board's own extensions through its chipset record.
#pragma once

#include "platform/machine.h"

namespace pc::video_bios {

// Installs int 10h, the font pointers and the ROM bytes at C000h for the machine's adapter and
// board, and leaves the screen in text mode 3.
void reset(adapter_kind adapter, const board_description& board);

} // namespace pc::video_bios
