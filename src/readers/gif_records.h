// The on-disk records of a GIF file, shared by the GIF reader and the GIF writer.  Each record
// is the file's bytes in order, read or written whole; fields of more than one byte are byte
// arrays in the file's order (little-endian here), read with le16 (readers/input.h).
#pragma once

#include <cstddef>
#include <cstdint>

// The first 13 bytes of the file: the header and the logical screen descriptor.
struct gif_screen_record {
    char signature[3];  // "GIF"
    char version[3];    // "87a" or "89a"
    uint8_t width[2];   // logical screen width
    uint8_t height[2];  // logical screen height
    uint8_t flags;      // gif_colour_table, resolution, gif_bits_mask: bits per pixel - 1
    uint8_t background; // background colour index
    uint8_t aspect;     // pixel aspect ratio
};

static_assert(sizeof(gif_screen_record) == 13);
static_assert(offsetof(gif_screen_record, version) == 3);
static_assert(offsetof(gif_screen_record, width) == 6);
static_assert(offsetof(gif_screen_record, height) == 8);
static_assert(offsetof(gif_screen_record, flags) == 10);
static_assert(offsetof(gif_screen_record, background) == 11);
static_assert(offsetof(gif_screen_record, aspect) == 12);

// The image descriptor after the image separator 2Ch.
struct gif_image_record {
    uint8_t left[2];
    uint8_t top[2];
    uint8_t width[2];
    uint8_t height[2];
    uint8_t flags; // gif_colour_table (a local one), gif_interlaced, gif_bits_mask
};

static_assert(sizeof(gif_image_record) == 9);
static_assert(offsetof(gif_image_record, top) == 2);
static_assert(offsetof(gif_image_record, width) == 4);
static_assert(offsetof(gif_image_record, height) == 6);
static_assert(offsetof(gif_image_record, flags) == 8);

// The graphic control extension after its introducer 21h and label F9h.
struct gif_control_record {
    uint8_t size;        // gif_control_size
    uint8_t packed;      // bits 2-4 disposal method, bit 1 user input, bit 0 transparency
    uint8_t delay[2];    // hundredths of a second
    uint8_t transparent; // transparent colour index
    uint8_t terminator;  // 0
};

static_assert(sizeof(gif_control_record) == 6);
static_assert(offsetof(gif_control_record, delay) == 2);
static_assert(offsetof(gif_control_record, transparent) == 4);
static_assert(offsetof(gif_control_record, terminator) == 5);

// The plain text extension's header after its introducer, label 01h and size byte.
struct gif_text_record {
    uint8_t left[2];
    uint8_t top[2];
    uint8_t grid_width[2];
    uint8_t grid_height[2];
    uint8_t cell_width;
    uint8_t cell_height;
    uint8_t foreground;
    uint8_t background;
};

static_assert(sizeof(gif_text_record) == 12);
static_assert(offsetof(gif_text_record, grid_width) == 4);
static_assert(offsetof(gif_text_record, grid_height) == 6);
static_assert(offsetof(gif_text_record, cell_width) == 8);
static_assert(offsetof(gif_text_record, foreground) == 10);
static_assert(offsetof(gif_text_record, background) == 11);

// Flags of the screen and image records.
constexpr uint8_t gif_colour_table = 0x80; // a (global or local) colour table follows
constexpr uint8_t gif_interlaced = 0x40;   // image rows in the four-pass order
constexpr uint8_t gif_bits_mask = 0x07;    // bits per pixel - 1 (the colour table's size)

// Block introducers and extension labels.
constexpr uint8_t gif_extension = 0x21;
constexpr uint8_t gif_image_separator = 0x2C;
constexpr uint8_t gif_trailer = 0x3B;
constexpr uint8_t gif_control_label = 0xF9;
constexpr uint8_t gif_text_label = 0x01;
constexpr uint8_t gif_comment_label = 0xFE;
constexpr uint8_t gif_control_size = 4;
constexpr uint8_t gif_text_size = sizeof(gif_text_record);
