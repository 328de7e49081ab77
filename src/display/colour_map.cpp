/*
 * Holds the colour translation table, all zeros until reset_colour_map fills it.
 */
#include "display/colour_map.h"

uint8_t pixel_map[256];

void reset_colour_map() {
    for (int i = 0; i < 256; ++i)
        pixel_map[i] = uint8_t(i);
}
