// The decode pass shared by the readers whose rows come from a row fetch (BMP, PCX, Targa,
// plain TIFF, SSTV): each row is fetched through fetch_row, turned into the display's pixel
// class (or, for a quantized true-colour picture, into palette indexes through
// `colour_lookup`), sent to the row sink with emit_row (put_line and a key poll).
#pragma once

#include "truecolour/convert.h"

#include <cstdint>

// Tells the scan-line output that a new image starts: its first row is always written (the
// scaled output skips a row only within one image) and the planar set-up is made again.
void mark_image_start();

constexpr int32_t data_here = -1; // the file stays where the header pass left it
constexpr int16_t translate_by_pixel_size = -1;

// The decode pass of a row-source reader whose `source_desc` holds its row fetch's fields:
// the row sink set to (destination, to_memory) and start_output, the file put at `data_start`
// (or left where it is), the fetch fields set (row buffer, classes, first call, rows left,
// translate: 1 for one byte per pixel unless the reader gives 0 or 1), the quantizer's lookup
// built in colour mode 3, then every row, until a fetch result that `end` names.  The current
// row (`source_desc.current_row`) moves by `row_step` (-1: bottom-up, else down).  The result
// is the last poll's (27 after ESC), or the fetch result that ended the loop.
int16_t decode_rows(uint16_t destination, int16_t to_memory, int32_t data_start, fetch_end end,
                    int16_t translate = translate_by_pixel_size);

// The pixel class of fetched rows of `bytes_pp` bytes a pixel: 2 15-bit, 3 24-bit, 4 32-bit
// colour, else palette indexes.
uint8_t source_class_of(uint8_t bytes_pp);

// The first pixel of the fetched row that the loop puts: the pixels before it stay as they are
// on the screen.  A row fetch that moved into its row past pixels it does not draw (BMP's
// run-length deltas) sets it; the loop sets it back to 0 after every row.
extern uint16_t row_first_pixel;

// Pixels `first` to `end` (not included) of the row the fetch is assembling, converted as the
// loop converts its rows and put at the current row now, without a poll: the part of a row that
// a run-length delta leaves behind.  The row buffer's contents are used up.
void put_row_part(uint16_t first, uint16_t end);
