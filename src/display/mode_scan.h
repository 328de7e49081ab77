// The start-up scan of the mode table's 256-colour and 16-colour lists: the default selection
// of each list (its last entry of at most 480 lines), the tallest mode of each, and whether
// modes taller than 200 (256 colours) or 350 lines (16 colours) exist.
#pragma once

#include <cstdint>

struct mode_scan_record {
    uint16_t largest256_h = 0; // the tallest 256-colour mode and its width
    uint16_t largest256_w = 0;
    uint16_t largest16_h = 0; // the tallest 16-colour mode and its width
    uint16_t largest16_w = 0;
    int16_t tall256 = 0; // a 256-colour mode taller than 200 lines exists
    int16_t tall16 = 0;  // a 16-colour mode taller than 350 lines exists
};

extern mode_scan_record mode_scan;

// Run once after the command line is parsed: sets `color256` when a VGA is present, the
// resolution is not locked and the 256-colour list has an entry; unless locked, `index256` and
// `index16` become the default selections.
void scan_modes();

void reset_mode_scan();
