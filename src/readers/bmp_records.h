// The on-disk records of a Windows or OS/2 bitmap (BMP), shared by the BMP reader and the BMP
// writer.  Each record is the file's bytes in order; fields of more than one byte are byte
// arrays in the file's order (little-endian), read with le16/le32 (readers/input.h).
//
// A file is the file header, one information header (Windows 3.0: 40 bytes; OS/2 Presentation
// Manager: 12 bytes, both starting with their own size; the later Windows headers of 52, 56, 108
// and 124 bytes begin with the 40 bytes of Windows 3.0 and go on with the bit-field masks), the
// colour table (Windows: blue, green, red, reserved; OS/2: blue, green, red) and the pixel rows
// at the data offset, bottom row first (top row first when the height is negative), each plain
// row padded with zero bytes to a multiple of 4.
#pragma once

#include <cstddef>
#include <cstdint>

struct bmp_file_record {
    char signature[2];      // "BM"
    uint8_t file_size[4];   // not used by the reader
    uint8_t reserved[4];    // 0
    uint8_t data_offset[4]; // the first pixel row from the start of the file
    uint8_t header_size[4]; // the information header's first field: its size
};

static_assert(sizeof(bmp_file_record) == 18);
static_assert(offsetof(bmp_file_record, file_size) == 2);
static_assert(offsetof(bmp_file_record, reserved) == 6);
static_assert(offsetof(bmp_file_record, data_offset) == 10);
static_assert(offsetof(bmp_file_record, header_size) == 14);

// The bytes of the file header alone (before the information header).
constexpr uint16_t bmp_file_header_size = offsetof(bmp_file_record, header_size);

// The Windows 3.0 information header after its size field.
struct bmp_info_record {
    uint8_t width[4];
    uint8_t height[4];
    uint8_t planes[2];
    uint8_t bits[2];         // bits per pixel: 1, 4, 8 or 24
    uint8_t compression[4];  // bmp_rle8, bmp_rle4, else plain rows
    uint8_t image_size[4];   // bytes of pixel data (0 for plain rows)
    uint8_t x_resolution[4]; // pixels per metre
    uint8_t y_resolution[4];
    uint8_t colours_used[4]; // entries of the colour table; 0: 1 << bits
    uint8_t colours_important[4];
};

static_assert(sizeof(bmp_info_record) == 36);
static_assert(offsetof(bmp_info_record, height) == 4);
static_assert(offsetof(bmp_info_record, planes) == 8);
static_assert(offsetof(bmp_info_record, bits) == 10);
static_assert(offsetof(bmp_info_record, compression) == 12);
static_assert(offsetof(bmp_info_record, image_size) == 16);
static_assert(offsetof(bmp_info_record, x_resolution) == 20);
static_assert(offsetof(bmp_info_record, y_resolution) == 24);
static_assert(offsetof(bmp_info_record, colours_used) == 28);
static_assert(offsetof(bmp_info_record, colours_important) == 32);

// The OS/2 core header after its size field.
struct bmp_core_record {
    uint8_t width[2];
    uint8_t height[2];
    uint8_t planes[2];
    uint8_t bits[2];
};

static_assert(sizeof(bmp_core_record) == 8);
static_assert(offsetof(bmp_core_record, height) == 2);
static_assert(offsetof(bmp_core_record, planes) == 4);
static_assert(offsetof(bmp_core_record, bits) == 6);

// Information header sizes, counting their size field.
constexpr uint32_t bmp_windows_header = 40;
constexpr uint32_t bmp_os2_header = 12;
constexpr uint32_t bmp_v2_header = 52;  // + red, green and blue masks
constexpr uint32_t bmp_v3_header = 56;  // + an alpha mask
constexpr uint32_t bmp_v4_header = 108; // + colour space and gamma
constexpr uint32_t bmp_v5_header = 124; // + rendering intent and a colour profile
constexpr uint32_t bmp_largest_header = bmp_v5_header;

// The bit-field masks of 16- and 32-bit pixels: the bits of each component in the pixel (a 16-
// or 32-bit little-endian value).  The headers of 52 bytes and more hold them after their first
// 40 bytes; a 40-byte header with the compression bmp_bitfields (bmp_alpha_bitfields) is
// followed by the first three (all four).
struct bmp_masks_record {
    uint8_t red[4];
    uint8_t green[4];
    uint8_t blue[4];
    uint8_t alpha[4]; // not used: the picture is shown opaque
};

static_assert(sizeof(bmp_masks_record) == 16);
static_assert(offsetof(bmp_masks_record, blue) == 8);
static_assert(sizeof(bmp_info_record) + 4 == bmp_windows_header);
static_assert(sizeof(bmp_core_record) + 4 == bmp_os2_header);

// Colour table entries: blue, green, red (and a reserved byte in Windows files).
constexpr uint16_t bmp_windows_entry = 4;
constexpr uint16_t bmp_os2_entry = 3;

// Compression values (their low 16 bits).
constexpr uint16_t bmp_rle8 = 1;
constexpr uint16_t bmp_rle4 = 2;
constexpr uint16_t bmp_bitfields = 3; // 16- and 32-bit pixels with their masks
constexpr uint16_t bmp_jpeg = 4;      // a JPEG or PNG file as the pixel data
constexpr uint16_t bmp_png = 5;
constexpr uint16_t bmp_alpha_bitfields = 6; // bmp_bitfields with an alpha mask as well

// The masks of 16- and 32-bit pixels without bit fields: 5 bits of red, green, blue; 8 bits.
constexpr uint32_t bmp_masks16[3] = {0x7C00, 0x03E0, 0x001F};
constexpr uint32_t bmp_masks32[3] = {0xFF0000, 0x00FF00, 0x0000FF};

// Run-length packed rows: pairs (n, v); n > 0 is a run of n pixels from v; n = 0 is an escape
// whose second byte is one of these, or a count of literal pixels (3 and above) that follow,
// padded to an even number of bytes.
constexpr uint8_t bmp_end_of_line = 0;
constexpr uint8_t bmp_end_of_picture = 1;
constexpr uint8_t bmp_delta = 2; // two bytes follow: pixels right, rows up
