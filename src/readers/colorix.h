// The ColoRIX reader (the extensions "SC?"): uncompressed ColoRIX "RIX3" screen pictures of 256
// colours (one byte a pixel) or 16 colours (four plane rows a row), and EGA Paint screens of 640 x
// 350 or 640 x 480 (16 palette register values, then four whole planes), known by their
// extension and their exact length.  16-colour pictures go straight into the planes of a planar
// 16-colour mode (put_plane_row of readers/row_sink.h).
#pragma once

#include "readers/colorix_records.h"

#include <cstdint>

// The reader of the format table: pass 0 the header pass (1, -2 for a ColoRIX header without
// "RIX3", -3 for a short header or palette); pass 1 the decode pass to `destination` (27 after
// ESC, -3 for a short 256-colour row, else the last non-zero key a poll returned, 0 for none).
int16_t read_colorix(int16_t pass, uint16_t destination, int16_t to_memory);

void reset_colorix();
