// The on-disk records of the pictures the PIC reader shows, shared by the Pictor / PC Paint
// reader and writer: the Pictor / PC Paint header and its packed blocks, and the headers of the
// Viewpoint and "AV" raw pictures.  Fields of more than one byte are byte arrays in the file's
// order (little-endian), read with le16 (readers/input.h).
#pragma once

#include <cstddef>
#include <cstdint>

// The first 17 bytes of a Pictor / PC Paint file.  The palette (palette_length bytes) follows,
// then the number of packed blocks (2 bytes) and the blocks.  Rows are stored bottom row first;
// planar pictures hold all rows of plane 0, then all rows of plane 1 ..., ceil(width / 8) bytes
// a plane row.
struct pictor_header_record {
    uint8_t signature[2]; // pictor_signature
    uint8_t width[2];
    uint8_t height[2];
    uint8_t x_offset[2];
    uint8_t y_offset[2];
    uint8_t plane_info;        // low nibble bits per pixel of a plane, high nibble planes - 1
    uint8_t reserved;          // FFh in the files this program writes
    uint8_t video_mode;        // the screen the picture was made on (a letter)
    uint8_t palette_type[2];   // 0 none, 3 EGA register values, 4 or more 6-bit RGB triples
    uint8_t palette_length[2]; // bytes
};

static_assert(sizeof(pictor_header_record) == 17);
static_assert(offsetof(pictor_header_record, width) == 2);
static_assert(offsetof(pictor_header_record, height) == 4);
static_assert(offsetof(pictor_header_record, x_offset) == 6);
static_assert(offsetof(pictor_header_record, y_offset) == 8);
static_assert(offsetof(pictor_header_record, plane_info) == 10);
static_assert(offsetof(pictor_header_record, reserved) == 11);
static_assert(offsetof(pictor_header_record, video_mode) == 12);
static_assert(offsetof(pictor_header_record, palette_type) == 13);
static_assert(offsetof(pictor_header_record, palette_length) == 15);

constexpr uint16_t pictor_signature = 0x1234;
constexpr uint16_t pictor_no_palette = 0;
constexpr uint16_t pictor_ega_palette = 3; // EGA palette register values
constexpr uint16_t pictor_rgb_palette = 4; // this type and above: red, green, blue of 0-63
constexpr uint16_t pictor_ega_palette_limit = 16;
constexpr uint16_t pictor_rgb_palette_limit = 768;

// The plane information and the screen letter of the three forms this program writes: one
// plane of 8 bits on a 256-colour screen ("L"), four planes of 1 bit ("M" with the colours as
// RGB, "G" with EGA palette register values), one plane of two 4-bit pixels a byte ("G").
constexpr uint8_t pictor_one_byte_planes = 0x08;
constexpr uint8_t pictor_four_bit_planes = 0x31;
constexpr uint8_t pictor_nibble_plane = 0x04;
constexpr uint8_t pictor_reserved_byte = 0xFF;
constexpr uint8_t pictor_vga_256 = 'L';
constexpr uint8_t pictor_vga_16 = 'M';
constexpr uint8_t pictor_ega_16 = 'G';

// The header of a packed block.  Its packed bytes follow: a byte other than the run marker is
// itself; the marker is followed by a count byte and the value byte, a count byte of 0 by a
// 16-bit count (little-endian) before the value.
struct pictor_block_record {
    uint8_t block_size[2]; // bytes of the block with this header
    uint8_t unpacked_size[2];
    uint8_t run_marker;
};

static_assert(sizeof(pictor_block_record) == 5);
static_assert(offsetof(pictor_block_record, unpacked_size) == 2);
static_assert(offsetof(pictor_block_record, run_marker) == 4);

// A Viewpoint picture: the width (one of these), the height, 12 more bytes, then the rows of one
// byte a pixel, top row first, in a fixed colour cube of 8 reds, 8 greens and 4 blues.
constexpr uint16_t viewpoint_widths[] = {1024, 800, 640};
constexpr uint16_t viewpoint_header_size = 16;

// An "AV" picture: "AV" at the start, a palette of 256 red, green, blue (8 bits each) at offset
// 128, then 200 rows of 320 bytes, top row first.
constexpr uint16_t av_signature = 0x5641; // "AV" as a little-endian word
constexpr uint16_t av_palette_offset = 128;
constexpr uint16_t av_width = 320;
constexpr uint16_t av_height = 200;
