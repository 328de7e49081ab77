// The mapping of picture colours onto the display palette: `pixel_map` translates a picture's
// palette index into the index of the working palette that shows it (put_line applies it).
#pragma once

#include <cstdint>

extern uint8_t pixel_map[256];

// `pixel_map` as at start-up: the identity.
void reset_colour_map();
