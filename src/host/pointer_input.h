// The host's mouse as the stand-in PC's driver gets it, the same for the window and the
// headless runner.
#pragma once

#include <cstdint>

namespace host {

// The buttons (bit 0 left, bit 1 right) change at screen pixel (x, y) of the current mode: the
// movement comes first and the program takes it (its pointer handler runs; the first draw of a
// text pointer that was just shown puts the driver's pointer back on the cell the program
// remembers), then the driver's pointer goes where the host's is once more, then the buttons.
// So a press acts on the place under the host's pointer, wherever the program last drew its own.
void press_at(int x, int y, uint8_t buttons);

} // namespace host
