// The on-disk records of a Truevision Targa file, shared by the Targa reader (and its expansion
// into a plain copy) and the Targa writer.  The 18-byte header is followed by the image ID, the
// colour map and the pixels; fields of more than one byte are little-endian, read with le16
// (readers/input.h).
#pragma once

#include <cstddef>
#include <cstdint>

struct targa_header_record {
    uint8_t id_length;       // bytes of the image ID after the header
    uint8_t colour_map_type; // 0: none
    uint8_t image_type;      // targa_mapped, targa_true_colour, targa_grey; + targa_packed
    uint8_t map_first[2];    // the first colour map entry's index (not used by the reader)
    uint8_t map_length[2];   // entries of the colour map
    uint8_t map_entry_bits;  // 15, 16, 24 or 32 bits an entry
    uint8_t x_origin[2];
    uint8_t y_origin[2];
    uint8_t width[2];
    uint8_t height[2];
    uint8_t depth;      // bits per pixel
    uint8_t descriptor; // targa_top_first, targa_right_first, alpha bits
};

static_assert(sizeof(targa_header_record) == 18);
static_assert(offsetof(targa_header_record, colour_map_type) == 1);
static_assert(offsetof(targa_header_record, image_type) == 2);
static_assert(offsetof(targa_header_record, map_first) == 3);
static_assert(offsetof(targa_header_record, map_length) == 5);
static_assert(offsetof(targa_header_record, map_entry_bits) == 7);
static_assert(offsetof(targa_header_record, x_origin) == 8);
static_assert(offsetof(targa_header_record, y_origin) == 10);
static_assert(offsetof(targa_header_record, width) == 12);
static_assert(offsetof(targa_header_record, height) == 14);
static_assert(offsetof(targa_header_record, depth) == 16);
static_assert(offsetof(targa_header_record, descriptor) == 17);

// Image types: the kind of pixels in the low two bits, run-length packing above 7.
constexpr uint8_t targa_mapped = 1;
constexpr uint8_t targa_true_colour = 2;
constexpr uint8_t targa_grey = 3;
constexpr uint8_t targa_kind_mask = 3;
constexpr uint8_t targa_packed = 8;

// Descriptor bits of the pixel order.
constexpr uint8_t targa_right_first = 0x10;
constexpr uint8_t targa_top_first = 0x20;

// Packed data: a packet starts with a byte h; (h AND targa_count_mask) + 1 pixels follow as one
// value repeated (targa_run set) or as that many values.
constexpr uint8_t targa_run = 0x80;
constexpr uint8_t targa_count_mask = 0x7F;

// The bytes of a colour map entry of `bits` bits (15-bit entries take two bytes).
constexpr uint16_t targa_entry_bytes(uint8_t bits) {
    return uint16_t((bits + 7) / 8);
}
