// The TIFF reader.  So far its row hook: how a TIFF row that a shared decoder (LZW, PackBits)
// has assembled in `line_buffer` is made ready for the screen and put to the row sink.
#pragma once

#include "readers/row_sink.h"

#include <cstdint>

// The put of the TIFF row hook, for rows of `picture_info` code size bits a sample and
// `picture_info` samples a pixel: with fewer than 8 bits the packed pixels (first pixel in the
// most significant bits) are spread to one byte each and at most `pixels` of them put,
// translated; 8-bit single samples are put as they are, translated; 8-bit red, green, blue (and
// a fourth sample) are converted to the display's pixel class and put untranslated.  The
// result is emit_row's.
int16_t tiff_put_row(uint16_t x, uint16_t y, uint16_t bytes, uint16_t pixels);

// The bytes of a packed row that `line_buffer` holds in every form the row takes on its way
// out (spread to a byte a pixel, or widened to the display's pixel size).
uint16_t tiff_row_room();

// The TIFF row hook for the picture described now.
inline row_hook tiff_rows() {
    return {tiff_put_row, tiff_row_room()};
}
