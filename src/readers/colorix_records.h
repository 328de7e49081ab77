// The on-disk records of ColoRIX ("RIX3") and EGA Paint screen pictures, shared by the ColoRIX
// reader and the ColoRIX / EGA Paint writer.  Fields of more than one byte are byte arrays in
// the file's order (little-endian), read with le16 (readers/input.h).
#pragma once

#include <cstddef>
#include <cstdint>

// The first 10 bytes of a ColoRIX file.  The palette follows (16 or 256 entries of red, green,
// blue, 0-63 each), then the rows, top row first: one byte a pixel for 256 colours; for 16
// colours the four plane rows of width / 8 bytes of each row, plane 0 first.
struct colorix_header_record {
    char signature[4]; // "RIX3"
    uint8_t width[2];
    uint8_t height[2];
    uint8_t palette_type;
    uint8_t storage_type;
};

static_assert(sizeof(colorix_header_record) == 10);
static_assert(offsetof(colorix_header_record, width) == 4);
static_assert(offsetof(colorix_header_record, height) == 6);
static_assert(offsetof(colorix_header_record, palette_type) == 8);
static_assert(offsetof(colorix_header_record, storage_type) == 9);

// An EGA Paint file: the 16 EGA palette register values, then the whole 640-pixel screen as four
// planes of 80 bytes a row, in the plane order of ega_paint_planes.  Its length tells its height.
constexpr uint16_t ega_paint_registers = 16;
constexpr uint16_t ega_paint_width = 640;
constexpr uint16_t ega_paint_row_bytes = ega_paint_width / 8;
constexpr uint8_t ega_paint_planes[4] = {0, 2, 1, 3};
constexpr uint32_t ega_paint_length(uint16_t height) {
    return ega_paint_registers + 4u * ega_paint_row_bytes * height;
}
static_assert(ega_paint_length(350) == 112016);
static_assert(ega_paint_length(480) == 153616);
