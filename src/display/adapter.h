// Adapter detection and mode setting: the EGA/VGA check at start-up, the mode lists rebuilt from
// a VESA BIOS, the chipset of the bank switching, the mode switch through the BIOS (with the
// chipset fixes after it) or through the 8514/A adapter interface, and the mouse range.
#pragma once

#include "platform/interrupts.h"

#include <cstdint>

// The start-up detection; ends the program (status 255) when there is no EGA, or when a VESA
// BIOS answers without its signature.
void detect_adapter();
// Rebuilds the mode lists from the VESA BIOS: 0, or -5 when the work list cannot be had.
int16_t vesa_scan();

// Switches a mode on with the four BIOS words of a mode entry; (3, 0, 0, 0) is text mode and
// AX = 2142h opens the 8514/A in mode BX.  0, or -8 when the 8514/A interface is missing.
int16_t set_mode(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx);
// The mouse driver's range becomes the screen.
void mouse_range();
// The font of text on graphics screens: the BIOS font (vector 43h) with the character height the
// BIOS keeps at 0040h:0085h, or the built-in 8 x 16 font.  The 256-colour mode 13h takes the
// BIOS font.
constexpr uint16_t bios_mode_13h = 0x13;
void select_graphics_font(bool bios_font);

// ---- The 8514/A adapter interface --------------------------------------------------------------

// Opens the adapter in `mode`: 0, or -8 when the interface is missing or refuses.
int16_t ai_open(uint8_t mode);
void ai_close();
// Loads the adapter's 256 colours from a palette of 256 entries red, green, blue (8 bits).
void ai_palette(const uint8_t* palette);
// Block write and read of a width x height rectangle at (x, y), 8 bits per pixel, from or to
// `data` in conventional memory (width x height bytes, at most 64 KB).
void ai_put_block(uint16_t x, uint16_t y, uint16_t width, uint16_t height, pc::far_ptr data);
void ai_get_block(uint16_t x, uint16_t y, uint16_t width, uint16_t height, pc::far_ptr data);

// The adapter state (interface address, task state, mouse handler) as at start-up.
void reset_adapter();
