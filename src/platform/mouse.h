// The mouse driver (int 33h): position, buttons, ranges, and the program's event handler,
// called when the pointer moves.
#pragma once

#include <cstdint>

namespace pc::mouse {

void reset(bool present);
// What the hardware reports: the host moves the pointer and presses buttons (bit 0 left,
// bit 1 right) in screen pixels of the current mode.
void move_to(int x, int y);
void set_buttons(uint8_t buttons);

} // namespace pc::mouse
