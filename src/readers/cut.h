// The Dr. Halo CUT reader (the extensions "CU?"): one byte a pixel, run-length packed row by
// row; the colours come from the Dr. Halo palette file of the same name with the extension
// "PAL" when there is one, else the picture takes the default colours of the palette mapping.
#pragma once

#include "readers/cut_records.h"

#include <cstdint>

// The reader of the format table: pass 0 the header pass (the palette kind, 0 or 1, or -3 for a
// short picture header); pass 1 the decode pass to `destination` (27 after ESC, else the last
// non-zero key a poll returned, 0 for none).
int16_t read_cut(int16_t pass, uint16_t destination, int16_t to_memory);

// The name of a picture's palette file: the picture's path with the extension of its last name
// replaced by "PAL" (added when the name has none), at most `size` - 1 characters.
void halo_palette_name(char* out, size_t size, const char* path);

void reset_cut();
