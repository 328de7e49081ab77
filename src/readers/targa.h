// The Targa reader (Truevision Targa; the extensions "TG?"): the header pass reads the 18-byte
// header, passes over the image ID, reads or passes over the colour map and records the pixel
// order; the decode pass is the row-source decode loop with the Targa row fetch: colour-mapped,
// grey and true-colour (15/16, 24 and 32 bits) pixels, plain or run-length packed, in any of the
// four origin orders.  The same row fetch serves the SSTV pictures.
#pragma once

#include "display/picture_info.h"
#include "readers/targa_records.h"

#include <cstdint>

// The reader of the format table: pass 0 the header pass (the palette kind, 0 or 1; -2 for a
// picture of no width or no depth; -3 for a short header or colour map; -7 for an image type or
// depth it cannot show); pass 1 the decode pass (the last poll's result, 27 after ESC, -3 when
// the pixel data ends before the picture does).  When the viewing commands ask for the
// expansion of a packed file (`targa_expand`), the decode pass writes a plain copy of 15-bit
// pixels instead of showing the picture (the header's sizes and pixel order kept, the rows in
// the file's order), under a name from the output-name dialog: 0; 27 when the name was refused
// (ESC, or the name of the file being read); -2 for rows too wide for the row buffer (more than
// 2048 pixels); -3 when the data ended early or a write failed (an existing file of that name
// stays as it was); -4 when the copy cannot be created.  The copy is written by the writer the
// hook `write_targa_copy` names.
int16_t read_targa(int16_t pass, uint16_t destination, int16_t to_memory);

// The header of the Targa file the header pass read last.
const targa_header_record& targa_file_header();

// The row fetch of source kind 7 (Targa and SSTV): the next file row from the buffered input
// into the row buffer, plain or packed by `source.packing` (a packet goes on across rows), each
// pixel's bytes at its column from `start_column` in the direction of `column_step`; rows of
// fewer than 8 bits a pixel spread to a byte a pixel; with `scale_flag` every byte times 4.  The
// pixels of a row (at most what `line_buffer` holds), or -3 when the file ended inside it.
int16_t targa_fetch_row(source_desc_record& source);

// The reader's state as at start-up.
void reset_targa();
