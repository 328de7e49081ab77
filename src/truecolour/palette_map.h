// The mapping of a picture's palette onto the display palette: the palette a fresh picture is
// shown with (its own colours, reduced to 16 by the quantizer for a 16-colour screen; the
// 6 x 6 x 6 colour cube or the standard EGA palette when it has none; black and white for two
// colours), further palettes merged into the one on the screen, `pixel_map` from picture index to
// palette index, the EGA register values of the 16-colour modes, the GIF background moved to
// entry 0, the darkest, brightest and most contrasting entries, and the installation of the
// quantizer's palette for a true-colour picture.
#pragma once

#include "truecolour/convert.h"
#include "truecolour/quantize.h"

#include <cstdint>

// `pixel_map` as the last fresh mapping left it (or, for a picture drawn over the screen, the
// merge of its palette into the screen's).
extern uint8_t pixel_map_copy[256];
// Working palette entries in use (over a screen left by an earlier run, the state file gives
// them), and whether the picture brought no palette of its own.
extern int16_t used_colours;
extern int16_t made_up_palette;
// Set for a new picture unless it is drawn over the present screen (`keep_screen`); cleared by
// the GIF reader after its first image: a fresh mapping builds a new palette.
extern int16_t fresh_showing;
// GIF: the background colour index of the logical screen (byte 11 of the GIF header), which
// the GIF reader's header pass records.
extern uint8_t gif_background;
// Chosen for the finished palette: the darkest and brightest entries (text and pointer colours)
// and the entry farthest from entry 0.
extern uint8_t darkest_index;
extern uint8_t brightest_index;
extern uint8_t contrast_index;

// Kind 0: the picture has no palette (count is its number of colours); 1: `palette` holds its
// `count` colours; 2: merge `palette` into the screen's palette (so is every palette after the
// first image of a picture).  The used count, or -5 when the quantizer has no memory for its
// boxes.
int16_t map_palette(uint8_t* palette, int16_t count, int16_t kind);
// Over the picture's colours (at most 256, or 16 in 16-colour modes): sets the darkest and
// brightest indexes and gives the contrast index.
uint8_t find_extremes(const uint8_t* palette);
// After find_extremes over a palette whose first `used` entries the picture's pixels take: when
// the darkest and the brightest entry show alike on the screen (a picture of one colour, or of
// colours the mode shows as one), text in the one on the other could not be read, so an entry
// no pixel takes (the last one when the pixels take them all) shows white, or black when the
// darkest is light, and the extremes are chosen again.  The contrast index.
uint8_t part_text_colours(uint8_t* palette, int16_t used);
// A true-colour picture in a 16-colour or 256-colour mode (by `color256`): the palette from
// median_cut over the picture, put into the working palette (and into the EGA register values
// when the mode has no DAC) and loaded unless the picture goes into a memory frame; the
// contrast, darkest and brightest entries are chosen; the row source is rewound for the decode
// pass, whose end rule `rows_end` also ends the first pass.  Always 1.
int16_t quantize_picture(fetch_end rows_end = fetch_end::never);

// The 6-bit EGA colour of a red, green, blue colour.
uint8_t ega_value(const uint8_t* colour);
// Exchanges two palette entries (and their EGA register values without the DAC) and their
// references in `pixel_map`.
void swap_entries(uint8_t* palette, uint8_t a, uint8_t b);

void reset_palette_map();
