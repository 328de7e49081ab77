// The on-disk records of a Dr. Halo picture (.CUT) and of its palette file (.PAL), shared by the
// CUT reader and the CUT writer.  Fields of more than one byte are byte arrays in the files'
// order (little-endian), read with le16 (readers/input.h).
#pragma once

#include <cstddef>
#include <cstdint>

// The first 6 bytes of the picture file.  One packed record per row follows: the row's byte
// count (2 bytes), then packets, each starting with a byte c: c AND 7Fh = 0 ends the row; with
// bit 7 set the next byte is repeated c AND 7Fh times, with it clear c AND 7Fh literal bytes
// follow.
struct cut_header_record {
    uint8_t width[2];
    uint8_t height[2];
    uint8_t reserved[2];
};

static_assert(sizeof(cut_header_record) == 6);
static_assert(offsetof(cut_header_record, height) == 2);
static_assert(offsetof(cut_header_record, reserved) == 4);

constexpr uint8_t cut_run = 0x80;        // the packet is a run of one byte
constexpr uint8_t cut_count_mask = 0x7F; // bytes of the packet; 0 ends the row

// The header at the start of the palette file.  The palette entries follow it, 6 bytes each
// (red, green, blue as 16-bit values, the low byte the 8-bit component), in blocks of 512
// bytes that no entry crosses: the tail of a block too short for an entry is passed over.
struct halo_palette_record {
    char signature[2]; // "AH"
    uint8_t version[2];
    uint8_t size[2];
    uint8_t file_type;
    uint8_t sub_type;
    uint8_t board[2];
    uint8_t graphics_mode[2];
    uint8_t highest_index[2]; // the palette has highest_index + 1 entries
    uint8_t max_red[2];       // the largest value of each component
    uint8_t max_green[2];
    uint8_t max_blue[2];
    char palette_id[20];
};

static_assert(sizeof(halo_palette_record) == 40);
static_assert(offsetof(halo_palette_record, version) == 2);
static_assert(offsetof(halo_palette_record, size) == 4);
static_assert(offsetof(halo_palette_record, file_type) == 6);
static_assert(offsetof(halo_palette_record, sub_type) == 7);
static_assert(offsetof(halo_palette_record, board) == 8);
static_assert(offsetof(halo_palette_record, graphics_mode) == 10);
static_assert(offsetof(halo_palette_record, highest_index) == 12);
static_assert(offsetof(halo_palette_record, max_red) == 14);
static_assert(offsetof(halo_palette_record, max_green) == 16);
static_assert(offsetof(halo_palette_record, max_blue) == 18);
static_assert(offsetof(halo_palette_record, palette_id) == 20);

constexpr uint16_t halo_block_size = 512;
constexpr uint16_t halo_entry_size = 6; // red, green, blue, two bytes each
