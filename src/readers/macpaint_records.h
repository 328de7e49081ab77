// The on-disk records of a MacPaint file, shared by the MacPaint reader and a writer of the
// format: an optional 128-byte MacBinary header, the 512-byte MacPaint header, then 720 rows of
// 72 bytes (576 pixels, a set bit black) packed with PackBits, runs crossing row ends.
#pragma once

#include <cstddef>
#include <cstdint>

// The fields of a MacBinary header that tell it from the start of a MacPaint header.
struct macbinary_record {
    uint8_t version;     // 0
    uint8_t name_length; // 1 to 63
    char name[63];       // the Macintosh file name
    char type[4];        // "PNTG"
    char creator[4];     // "MPNT"
    uint8_t finder_flags;
    uint8_t zero_74;     // 0
    uint8_t position[6]; // vertical, horizontal position, window or folder id
    uint8_t protected_flag;
    uint8_t zero_82;        // 0
    uint8_t data_length[4]; // big-endian
    uint8_t resource_length[4];
    uint8_t created[4];
    uint8_t modified[4];
    uint8_t rest[29];
};

static_assert(sizeof(macbinary_record) == 128);
static_assert(offsetof(macbinary_record, name_length) == 1);
static_assert(offsetof(macbinary_record, type) == 65);
static_assert(offsetof(macbinary_record, creator) == 69);
static_assert(offsetof(macbinary_record, zero_74) == 74);
static_assert(offsetof(macbinary_record, zero_82) == 82);
static_assert(offsetof(macbinary_record, data_length) == 83);

constexpr uint16_t macbinary_size = 128;
constexpr uint16_t macpaint_header_size = 512;
constexpr uint16_t macpaint_width = 576;
constexpr uint16_t macpaint_height = 720;
constexpr uint16_t macpaint_row_bytes = macpaint_width / 8;
