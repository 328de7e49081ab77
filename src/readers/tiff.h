// The TIFF reader (the extensions "TI?"): the first image file directory of a file in either byte
// order, bilevel, grey, palette and RGB pictures with chunky samples, stored plain,
// PackBits-packed, LZW-compressed or Deflate-compressed in one strip or several.  The header pass
// walks the directory and reads the strip tables and the colour map; the decode pass draws plain,
// PackBits and Deflate rows through the row-source decode loop (its row fetch reads the strips,
// inflating each Deflate strip as one zlib stream) and hands each LZW strip to lzw_decode with the
// row hook below.
#pragma once

#include "readers/row_sink.h"

#include <cstdint>

// The reader of the format table: pass 0 the header pass (the palette kind 0 or 1, or -2 for a
// wrong magic number, -3 for a short read, -5 without memory for a table, -7 for a compression or
// a sample layout the reader cannot show); pass 1 the decode pass to `destination` (0, 27 after
// ESC, the row fetch's -3, or lzw_decode's result).
int16_t read_tiff(int16_t pass, uint16_t destination, int16_t to_memory);

// The put of the TIFF row hook, for rows of `picture_info` code size bits a sample and
// `picture_info` samples a pixel: with fewer than 8 bits the packed pixels (first pixel in the
// most significant bits) are spread to one byte each and at most `pixels` of them put,
// translated; 8-bit single samples are put as they are, translated; 8-bit red, green, blue (and
// a fourth sample) are converted to the display's pixel class and put untranslated.  The
// result is emit_row's.
int16_t tiff_put_row(uint16_t x, uint16_t y, uint16_t bytes, uint16_t pixels);

// The bytes of a packed row that `line_buffer` holds in every form the row takes on its way
// out (spread to a byte a pixel, or widened to the display's pixel size).
uint32_t tiff_row_room();

// The TIFF row hook for the picture described now.
inline row_hook tiff_rows() {
    return {tiff_put_row, tiff_row_room()};
}

// The reader's state as at start-up (the strip tables go with the machine's memory).
void reset_tiff();
