// The on-disk records of a TIFF file, shared by the TIFF reader and the TIFF writer.  Each record
// is the file's bytes in order; fields of more than one byte are byte arrays in the file's own
// order: little-endian ("II") or big-endian ("MM"), read with le16/le32 or be16/be32
// (readers/input.h).
#pragma once

#include <cstddef>
#include <cstdint>

// The first 8 bytes of the file.
struct tiff_header_record {
    char byte_order[2];   // "MM" big-endian, anything else little-endian
    uint8_t magic[2];     // tiff_magic
    uint8_t directory[4]; // file offset of the first image file directory
};

static_assert(sizeof(tiff_header_record) == 8);
static_assert(offsetof(tiff_header_record, magic) == 2);
static_assert(offsetof(tiff_header_record, directory) == 4);

constexpr uint16_t tiff_magic = 42;

// A directory is a 16-bit entry count, then that many entries, then the offset of the next
// directory.
struct tiff_entry_record {
    uint8_t tag[2];
    uint8_t type[2];  // tiff_byte, tiff_short, tiff_long, ...
    uint8_t count[4]; // values of the type
    uint8_t value[4]; // the values when they fit in 4 bytes (from the first byte on), else their
                      // file offset
};

static_assert(sizeof(tiff_entry_record) == 12);
static_assert(offsetof(tiff_entry_record, type) == 2);
static_assert(offsetof(tiff_entry_record, count) == 4);
static_assert(offsetof(tiff_entry_record, value) == 8);

// Field types.
constexpr uint16_t tiff_byte = 1;
constexpr uint16_t tiff_short = 3;
constexpr uint16_t tiff_long = 4;

// Tags.
constexpr uint16_t tiff_image_width = 256;
constexpr uint16_t tiff_image_length = 257;
constexpr uint16_t tiff_bits_per_sample = 258;
constexpr uint16_t tiff_compression = 259;
constexpr uint16_t tiff_photometric = 262;
constexpr uint16_t tiff_strip_offsets = 273;
constexpr uint16_t tiff_samples_per_pixel = 277;
constexpr uint16_t tiff_rows_per_strip = 278;
constexpr uint16_t tiff_strip_byte_counts = 279;
constexpr uint16_t tiff_planar_configuration = 284;
constexpr uint16_t tiff_predictor = 317;
constexpr uint16_t tiff_colour_map = 320;
constexpr uint16_t tiff_tile_width = 322; // a picture in tiles (and their tables, 324 and 325)
constexpr uint16_t tiff_tile_offsets = 324;

// Compression values.
constexpr uint16_t tiff_compression_unset = 0; // read as plain
constexpr uint16_t tiff_plain = 1;
constexpr uint16_t tiff_lzw = 5;
constexpr uint16_t tiff_packbits = 32773;
constexpr uint16_t tiff_deflate = 8;         // zlib streams, one a strip
constexpr uint16_t tiff_deflate_old = 32946; // the same, under its first number
constexpr uint16_t tiff_ccitt_rle = 2;       // the fax codings: modified Huffman, Group 3, Group 4
constexpr uint16_t tiff_group3 = 3;
constexpr uint16_t tiff_group4 = 4;
constexpr uint16_t tiff_old_jpeg = 6;
constexpr uint16_t tiff_jpeg = 7;

// Photometric interpretations.
constexpr uint16_t tiff_white_is_zero = 0;
constexpr uint16_t tiff_black_is_zero = 1;
constexpr uint16_t tiff_rgb = 2;
constexpr uint16_t tiff_palette = 3;

// Predictors.
constexpr uint16_t tiff_no_prediction = 1;
constexpr uint16_t tiff_horizontal_differencing = 2;

// Planar configurations.
constexpr uint16_t tiff_chunky = 1;
constexpr uint16_t tiff_planes = 2;
