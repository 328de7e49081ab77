// The variable-code-width LZW decompressor of the GIF images and the LZW-compressed TIFF
// pictures: codes from `input_buffer` (GIF: in data sub-blocks, least significant bits first;
// TIFF: a plain byte stream, most significant bits first), strings expanded through
// `lzw_tables`, rows assembled in `line_buffer` and handed to a row hook (readers/row_sink.h),
// which puts them and polls the keyboard.
#pragma once

#include "readers/row_sink.h"

#include <cstdint>

// Inside the 16500 bytes of `lzw_tables`: the string stack, filled downwards from
// `lzw_stack_top`; the suffix byte of each code; the 16-bit prefix code of each code.
constexpr uint16_t lzw_stack_top = 4098;
constexpr uint16_t lzw_suffix_offset = 4100;
constexpr uint16_t lzw_prefix_offset = 8200;
constexpr uint16_t lzw_table_entries = 4096;

// Results of bad data: all below -8, reported as a bad code.
constexpr int16_t lzw_bad_code_size = -9; // GIF: minimum code size outside 2..9
constexpr int16_t lzw_bad_code = -10;     // a code past the table, or no root after a clear
constexpr int16_t lzw_data_ended = -11;   // the file ended (or a read failed) inside the codes

// Decodes one image whose top-left pixel is at picture position (x, y) with `width` pixels per
// row; `tiff_mode` 0 for GIF.  Every row (GIF: `width` bytes; TIFF: ceil(width / pixels per
// byte) x samples bytes) goes to `rows`: GIF rows of palette indexes to the row sink as they
// are, TIFF rows to the TIFF reader's hook (tiff_rows(), readers/tiff.h).  Reads the code size
// (GIF) or bits per sample (TIFF), samples per pixel, image height and interlaced flag of
// `picture_info`.  GIF input starts at the size byte of the first data sub-block; after a normal
// end the rest of the image's sub-blocks, up to and including the terminator, has been passed over.
// 0 at a normal end (end code, a zero-size sub-block, all four interlace passes done), 27 when ESC
// was polled between rows (the rows drawn stay), or one of the bad-data results above.  Bank 0 is
// selected again on every exit.
int16_t lzw_decode(uint16_t x, uint16_t y, uint16_t width, int16_t tiff_mode,
                   const row_hook& rows = index_rows);

// The decoder's tables (a near block of `lzw_tables_size` bytes), held by the picture-showing
// step for one showing; nullptr when none are held.
constexpr uint16_t lzw_tables_size = 16500;
extern uint8_t* lzw_tables;
// Allocates the LZW tables unless they are held: false when there is no memory for them.
bool hold_lzw_tables();

// No tables held (release_work frees held ones).
void reset_lzw();
