// The mouse driver (int 33h) as the viewer uses it: reset, the movement event handler, the
// status as a packed text position, the reset at the end of the program, and the pointer the
// program draws itself (pointer.cpp): a highlighted character cell on text screens, a 16 x 8
// arrow on graphics screens.  Whether a driver answered is `display.mouse_present`
// (display/display_state.h).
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
    // Set when a press has been turned into a key; cleared when no button is down, so that each
    // press counts once.
    int16_t press_latch = 0;
    // The pointer the program draws itself.
    int16_t pointer_visible = 0; // on the screen, following the mouse
    int16_t hide_request = 0;    // the next handler call only removes the pointer
    int16_t first_draw = 0;      // the next handler call draws without removing an old pointer
    // Where the pointer was drawn, in the driver's pixels: the text pointer's cell is column
    // x div 8, row y div 16; the graphics arrow's hot spot (its top-left pixel).  The file menu
    // sets them before its first screen and before a picture is shown.
    uint16_t text_x = 0;
    uint16_t text_y = 0;
    uint16_t graphics_x = 0;
    uint16_t graphics_y = 0;
    // The 512-byte block the graphics pointer saves the screen under it in (start-up allocates
    // it when a mouse is present; without it the arrow is not drawn).
    uint8_t* save_under = nullptr;
    // The event handler routine given to the driver.
    pc::far_ptr handler;
};

extern mouse_record mouse;

constexpr uint16_t save_under_size = 512;

// Function 00h: sets `display.mouse_present` when a driver answers.
void mouse_reset();
// Function 0Ch: the movement event (mask 1) goes to the program's handler, which moves the
// program's pointer.
void mouse_install();
// The end of the program: function 21h (software reset), or 00h when the driver does not know
// it; the pointer flags are cleared.
void mouse_restore();
// Function 03h as a packed position: low byte column (x div 8) plus 80h with the right button
// down, high byte row (y div 16, or y div 8 in BIOS mode 13h) plus 80h with the left button
// down.  0 without a mouse.
uint16_t mouse_status();
// Function 04h: the driver's pointer to the top right corner (x = 633, y = 2).
void mouse_place();

// Takes the pointer off the screen (the handler runs once with the hide request) and stops it
// following the mouse.  Nothing without a mouse or while the pointer is hidden.
void pointer_hide();
// Lets the pointer follow the mouse again: it is drawn at the next movement event.  Nothing
// without a mouse or while the pointer is visible.
void pointer_show();

// The pointer handler (pointer.cpp), run by the driver's movement event with the new position
// and by pointer_hide.  Text screens: the attribute of the pointer's cell is exclusive-ORed
// with 7Fh (the same operation highlights and restores); on the first draw the driver's
// position is put back to the text pointer's cell.  Graphics screens: the bytes under the old
// arrow are written back, the bytes under the new one saved and the arrow drawn, selecting the
// banks itself; the bank and the planar register state of the scan-line output are as before
// when it returns.  Nothing while the pointer is hidden, and nothing on the 8514/A.
void pointer_handler(uint16_t x, uint16_t y);

void reset_mouse();
