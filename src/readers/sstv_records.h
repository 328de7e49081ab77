// The layouts of the two headerless raw formats read by the SSTV and BIF readers: slow-scan
// television frames and BIF grey pictures.  Neither has a header record: a frame is its pixels,
// a BIF picture one flag byte and its pixels.
#pragma once

#include <cstdint>

// An SSTV frame: 240 rows of 256 pixels, top row first, each pixel red, green, blue of 0-63.
constexpr uint16_t sstv_width = 256;
constexpr uint16_t sstv_height = 240;
constexpr uint16_t sstv_bytes_pp = 3;
constexpr uint16_t sstv_row_bytes = sstv_bytes_pp * sstv_width;

// A BIF picture: the flag byte, then the rows of one grey level (0-255) a pixel.  Flag 0: 640 x
// 480, all even rows first, then all odd rows; any other flag: 320 x 240, rows in order.
constexpr uint8_t bif_full_size = 0;
constexpr uint16_t bif_full_width = 640;
constexpr uint16_t bif_full_height = 480;
constexpr uint16_t bif_small_width = 320;
constexpr uint16_t bif_small_height = 240;
