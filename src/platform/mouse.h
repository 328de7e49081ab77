// The mouse driver (int 33h): position, buttons, ranges, and the program's event handler,
// called when the pointer moves.
//
// Functions: 00h reset (AX=FFFFh, BX=2 buttons; position at the centre of the screen, ranges
// the screen, pointer hidden, event handler removed), 01h/02h show/hide (the counter only: the
// program draws its own pointer), 03h status (BX buttons, CX x, DX y), 04h set position (CX, DX,
// clipped to the ranges), 05h/06h press/release information for button BX (AX buttons, BX the
// count since the last call, CX:DX where it last happened), 07h/08h horizontal/vertical range
// (CX to DX), 0Bh motion counters (CX, DX mickeys since the last call), 0Ch event handler (CX
// event mask, ES:DX far address), 14h swap event handlers (CX, ES:DX in and out), 21h software
// reset (as 00h).  Mickeys count 8 per 8 pixels across and 16 per 8 pixels down.
//
// The event handler is called far with AX = the condition bits (0 moved, 1 left pressed,
// 2 left released, 3 right pressed, 4 right released), BX buttons, CX x, DX y, SI and DI the
// horizontal and vertical mickey counts since the reset, whenever an event happens whose
// bit is in the event mask.  While interrupts are disabled the events wait and reach the
// handler together at the next idle with interrupts on.
#pragma once

#include <cstdint>

namespace pc::mouse {

// Installs the driver in vector 33h when the machine has a mouse; without one the vector keeps
// what it held (the machine's do-nothing routine, so function 00h leaves AX = 0).
void reset(bool present);
// What the hardware reports: the host moves the pointer and presses buttons (bit 0 left,
// bit 1 right) in screen pixels of the current mode.
void move_to(int x, int y);
void set_buttons(uint8_t buttons);

} // namespace pc::mouse
