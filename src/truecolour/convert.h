// Pixel classes and their conversion: the one routine that turns a row of pixels of any class
// into any other, in place in the row buffer; the row dispatcher through which the true-colour
// readers (and the screen read-back) fetch their rows; the nearest-colour search; and the
// packing of pixels into bytes and bit planes for readers and writers.
//
// Rows are converted where they are: a conversion that makes the row longer runs from the last
// pixel to the first, the others from the first to the last.  No conversion writes past the
// `line_room` bytes of `line_buffer`: a count whose longer form (source or target) would not fit
// is cut to the pixels that do, and the length returned is that of the cut row.
#pragma once

#include "display/picture_info.h"

#include <cstdint>

// Pixel classes, the same numbers as the colour kinds of `mode_entry`.
constexpr uint8_t class_index16 = 0;  // 16-colour palette index, one pixel per byte
constexpr uint8_t class_index256 = 1; // 256-colour palette index
constexpr uint8_t class_rgb15 = 2;    // little-endian word: bits 14-10 red, 9-5 green, 4-0 blue
constexpr uint8_t class_rgb16 = 3;    // little-endian word: bits 15-11 red, 10-5 green, 4-0 blue
constexpr uint8_t class_rgb24 = 4;    // three bytes red, green, blue (or blue, green, red)
constexpr uint8_t class_rgb32 = 5;    // the three bytes of class 4, then a zero byte
constexpr uint8_t class_packed16 =
    10; // two 16-colour indexes per byte, the first in the high nibble

// Byte order of classes 4 and 5: 0 blue first, any other value red first.
constexpr int16_t blue_first = 0;
constexpr int16_t red_first = 1;

// Converts `count` pixels of `row` from class `source` to class `target` (both compared on their
// low 8 bits) and returns the length of the converted row in bytes.  For source class 10 the
// count counts packed bytes (pairs of pixels).  Palette indexes (classes 0, 1, 10) take their
// colours from the working palette; class 1 made from direct colour is the 6 x 6 x 6 colour cube
// (index 36 L(red) + 6 L(green) + L(blue), L(c) = min(c, 251) div 42); class 0 made from 24/32-bit
// colour is the nearest of the first 16 working palette entries.  Pairs that are not converted
// return the length the row keeps (2 -> 0, 3 -> 0: count; 2 -> 2, 3 -> 3: 2 count; 2-5 -> 10 and
// 10 -> 10: count div 2); a class that is none of these returns 1.  An odd count converted from
// class 0 or 1 to class 10 leaves its last pixel in the high nibble of a last byte, which the
// length counts.
uint16_t convert_row(uint8_t* row, int16_t target, int16_t source, uint16_t count,
                     int16_t source_order, int16_t target_order);

// Exchanges the first and third byte of each of `count` pixels `step` bytes apart (blue first
// to red first and back).
void swap_rb(uint8_t* row, uint16_t step, uint16_t count);

// ---- The row dispatcher ------------------------------------------------------------------------

// Source kinds of `source_desc` that have a row fetch.
constexpr uint16_t source_pcx = 3;
constexpr uint16_t source_targa = 7; // also the SSTV pictures
constexpr uint16_t source_iff = 8;   // the hold-and-modify IFF pictures
constexpr uint16_t source_bmp = 11;
constexpr uint16_t source_tiff = 12;
constexpr uint16_t source_screen = 14; // the writers' read-back of the screen

// A reader's row fetch: puts the next row into the row buffer of the record; its result is what
// the reader's decode loop acts on (negative: an error of the reader's own).
using row_fetch_function = int16_t (*)(source_desc_record& source);

// Puts a row fetch in for one of the six source kinds above (nullptr takes it out again).  A
// kind that is none of them is a fault of the program.
void register_row_fetch(uint16_t kind, row_fetch_function fetch);
// The row fetch in for a kind; nullptr for none.
row_fetch_function registered_row_fetch(uint16_t kind);

// Fetches the next row through the row fetch of the record's source kind (other kinds fetch
// nothing) and counts `rows_left` down by one.  In colour mode 3 the row is then converted from
// the source class to class 2 (picture width pixels, red first into 15-bit values) and the
// length of the converted row is returned; otherwise, and whenever the fetch failed (a negative
// result), the row fetch's result (0 when nothing was fetched).
int16_t fetch_row(source_desc_record& source);

// Which results of the reader's row fetch end the loop (the loop then answers that result).
enum class fetch_end : uint8_t {
    negative,     // an error code (TIFF)
    not_positive, // an error code, or 0 for the end of the data (BMP, PCX)
    never,        // the result is not looked at: the loop runs for every row (Targa, SSTV)
};

// Whether a row fetch's result ends the loop under the rule.
bool fetch_ends(fetch_end end, int16_t fetched);

// ---- Nearest colour ----------------------------------------------------------------------------

struct nearest_result {
    uint8_t index; // the winning palette entry; 0 when no entry qualified
    uint8_t far;   // 1 when the winning distance is 300 or more, or no entry qualified
};

// The palette entry among the first `n` (3 bytes each) nearest to `colour` (red, green, blue):
// the squared distance is summed in 16 bits and an entry whose sum carries out of them is passed
// over; an exact match ends the search; otherwise the smallest sum below C000h wins, the earlier
// entry on ties.
nearest_result nearest_colour(const uint8_t* colour, const uint8_t* palette, int16_t n);
// nearest_colour for each of `count` colours (3 bytes each), one index per colour into `result`.
void map_colours(const uint8_t* colours, int16_t count, const uint8_t* palette, int16_t n,
                 uint8_t* result);

// ---- Packing helpers ---------------------------------------------------------------------------

// Each of `bytes` bytes, from the last to the first, becomes `per_byte` pixels of 8 / per_byte
// bits, the most significant bits first (in place; nothing with 1 per byte).  Returns the pixels.
uint16_t unpack_pixels(uint8_t* row, uint16_t bytes, uint8_t per_byte);
// Every group of `per_byte` pixels, masked to 8 / per_byte bits, becomes one byte with the first
// pixel in the most significant bits (in place); a last, incomplete group is packed from the top
// bits down with the rest zero.  Returns the bytes (rounded up); with 1 per byte, the pixels.
uint16_t pack_pixels(uint8_t* row, uint16_t pixels, uint8_t per_byte);
// Planes of `bytes_per_plane` bytes one after another into one pixel per byte: bit p of result
// pixel i is bit i (most significant first) of plane p.  Returns 8 x bytes_per_plane.
uint16_t planes_to_bytes(const uint8_t* planes, uint8_t* result, uint16_t bytes_per_plane,
                         uint8_t plane_count);
// `count` pixels into `plane_count` planes one after another: bit p of each pixel becomes the
// next bit of plane p, most significant first.  Each plane takes (count + 7) div 8 bytes; the
// bits after the last pixel of a plane are zero.  Returns count.
uint16_t bytes_to_planes(const uint8_t* pixels, uint8_t* result, uint16_t count,
                         uint8_t plane_count);
