// The median-cut colour quantizer: a palette of at most 16 or 256 colours for a true-colour
// picture shown in a 16- or 256-colour mode (or for a palette of more than 16 colours on a
// 16-colour screen), made by splitting boxes of a 32 x 32 x 32 colour space, and
// `colour_lookup`, the table from a 15-bit colour to the palette index that shows it, which the
// reader's second pass over the picture reads.
#pragma once

#include "truecolour/convert.h"

#include <cstdint>

// A second palette in which new palettes are put together.
extern uint8_t scratch_palette[768];

// 32768 bytes in a DOS memory block of their own, indexed by a 15-bit colour (bits 14-10 red,
// 9-5 green, 4-0 blue: the top 5 bits of each component); nullptr when no block is held.
// While median_cut runs a non-zero entry marks a colour that occurs; afterwards each entry that
// lookup_row has read is a palette index (those of the colours of box 0 and of no box are found
// when lookup_row first meets them).
constexpr uint32_t colour_lookup_size = 32768;
extern uint8_t* colour_lookup;
extern uint16_t colour_lookup_segment;

// Allocates the block unless one is held: false when DOS has no room for it.
bool hold_colour_lookup();
// Frees the block when one is held.
void release_colour_lookup();

// Builds a palette of at most `n` (16 or 256) box colours in `scratch_palette` and returns the
// number of entries made: -5 when the box table (n x 12 bytes) cannot be had, 0 when the lookup
// cannot.  With `picture` set the colours come from the picture's rows (picture height rows of
// picture width pixels, fetched with fetch_row in colour mode 3, up to a fetch result that
// `rows_end` names, where the reader's decode pass ends too; the file is put back where it was)
// and `colour_lookup` stays held, each entry the palette index for that colour; otherwise
// `colours` is a list of `count` colours (3 bytes each, at most 256), `pixel_map` receives the
// box of each, and the lookup is freed.  The picture's colour count becomes n.
int16_t median_cut(int16_t count, int16_t n, const uint8_t* colours, int16_t picture,
                   fetch_end rows_end = fetch_end::never);

// Gives every zero entry of `colour_lookup` the entry of `palette` (`entries` colours of three
// bytes, at most 256, which are copied) nearest to the entry's colour among those within 50 of
// it on every component: the least sum of squared differences, the lowest entry on ties, 0 when
// none is within 50.  The other entries keep their value.  A zero entry is given its value when
// lookup_row first meets its colour (until the lookup is released or the next fill_nearest,
// between which nothing else may change the lookup).
void fill_nearest(const uint8_t* palette, int entries);

// Replaces each of `count` 15-bit pixels of a row (little-endian words) by its palette index from
// `colour_lookup`, one byte per pixel from the start of the row; 0 for every pixel when no
// lookup is held.
void lookup_row(uint8_t* row, uint16_t count);

// As at start-up: no lookup held (its block goes with the machine's memory).
void reset_quantize();
