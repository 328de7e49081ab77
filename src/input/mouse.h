// The mouse driver (int 33h) as the viewer uses it: reset, the movement event handler, the
// status as a packed text position, and the reset at the end of the program.  Whether a driver
// answered is `display.mouse_present` (display/display_state.h).
#pragma once

#include "platform/interrupts.h"

#include <cstdint>

struct mouse_record {
    // The last raw position and buttons from the status call (function 03h).
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t buttons = 0; // bit 0 left, bit 1 right
    // Where the driver's movement event last put the pointer.
    uint16_t event_x = 0;
    uint16_t event_y = 0;
    // The pointer the program draws itself.
    int16_t pointer_visible = 0;
    int16_t hide_request = 0;
    int16_t first_draw = 0;
    // The 512-byte block the graphics pointer saves the screen under it in (start-up allocates
    // it when a mouse is present).
    uint8_t* save_under = nullptr;
    // The event handler routine given to the driver.
    pc::far_ptr handler;
};

extern mouse_record mouse;

constexpr uint16_t save_under_size = 512;

// Function 00h: sets `display.mouse_present` when a driver answers.
void mouse_reset();
// Function 0Ch: the movement event (mask 1) goes to the program's handler.
void mouse_install();
// The end of the program: function 21h (software reset), or 00h when the driver does not know
// it; the pointer flags are cleared.
void mouse_restore();
// Function 03h as a packed position: low byte column (x div 8) plus 80h with the right button
// down, high byte row (y div 16, or y div 8 in BIOS mode 13h) plus 80h with the left button
// down.  0 without a mouse.
uint16_t mouse_status();

void reset_mouse();
