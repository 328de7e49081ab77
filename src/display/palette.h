// The palette of the picture on the screen: the working palette (shell/screen_palette.h, with its
// saved copy and the read-back of the DAC) and the 16 EGA palette register values with the
// overscan; their loading into the DAC, the EGA palette registers or the 8514/A, the colour
// adjustments of the F keys, the palette rotation and the grey palette.
#pragma once

#include "display/screen_palette.h"
#include "shell/keys.h" // the scan codes of the adjustment keys, F1 to F10

#include <cstdint>

// Beside the working palette and its saved copy: the EGA register values as they were when the
// picture was shown (Alt+F10 puts them back).
extern uint8_t saved_ega[17];
// EGA colour codes (bits 5-0: red, green, blue at one third; red, green, blue at two thirds)
// of the 16 palette registers, then the overscan.
extern uint8_t ega_registers[17];
// Set whenever the EGA register values were loaded instead of the DAC.
extern int16_t ega_loaded;

// Puts a 768-byte palette into the hardware as the current mode needs; nothing unless the
// picture has a palette to load and the mode's pixels take their colours from one.
void load_palette(const uint8_t* palette);
// One colour adjustment by the scan code of F1 (3Bh) ... F10 (44h), then the load.
void adjust_palette(uint8_t scan);
// Rotates the palette every `steps` vertical retraces until `limit` seconds have passed (0: no
// limit) or a key ends it: 0, 10 after ESC, -5 without memory for the rotation buffer.
int16_t animate_palette(uint32_t limit, int16_t steps);
// The grey levels of a 256-colour picture: `pixel_map` sends each colour to its level, the
// working palette holds the levels, and every row of the picture on the screen is written again
// through the map.
void grey_palette();
// The 16 EGA register values as 48 bytes of red, green, blue (0, 85, 170 or 255 each).
void ega_rgb(uint8_t* destination);

void reset_palette();
