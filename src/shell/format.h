// The current picture format: the row of the format table that the last file name selected, and
// the extension text that name had (the "not a valid ... file" message names it).

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The formats by their extension texts, in the order of the format table's rows (the first two
// characters of a name's extension select the row).
constexpr size_t format_count = 14;
constexpr std::array<const char*, format_count> format_exts = {
    "GIF", "PIC", "CUT", "PCX", "SCx", "LBM", "MAC",
    "TGA", "IFF", "FRA", "BIF", "BMP", "TIF", "HRZ",
};

constexpr int16_t format_gif = 0;
constexpr int16_t format_targa = 7;

// 0 to 13; it starts at 0 (GIF) and keeps its value from one file to the next.
extern int16_t format_index;
// The extension of the last file name looked at, at most three characters; empty for none.
extern char format_ext[4];

void reset_format();
