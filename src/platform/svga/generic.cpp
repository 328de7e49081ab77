// Boards whose bank is never switched (GENERIC, and CIRRUS, whose extended modes the program
// drives without banks): a plain VGA window.
#include "platform/svga/board.h"

namespace pc::svga {

void no_registers() {}

// The A000h half shows video memory from 0, the B000h half from 64 KB.
void fixed_windows() {
    set_banks(0, 0);
}

uint32_t no_start_high() {
    return 0;
}

} // namespace pc::svga
