// The on-disk records of a ZSoft PCX file, shared by the PCX reader and the PCX writer.  The
// header is the file's first 128 bytes (fields of more than one byte little-endian, read with
// le16 of readers/input.h); the packed pixel rows follow it, each row one plane after another,
// and a version 5 file with 256 colours ends with a marker byte and a 256-entry palette.
#pragma once

#include <cstddef>
#include <cstdint>

struct pcx_header_record {
    uint8_t manufacturer; // pcx_manufacturer
    uint8_t version;      // pcx_vga_version announces the palette at the end
    uint8_t encoding;     // 1: run-length (the reader unpacks every file so)
    uint8_t bits;         // bits per pixel in one plane
    uint8_t xmin[2];
    uint8_t ymin[2];
    uint8_t xmax[2];
    uint8_t ymax[2];
    uint8_t x_resolution[2];
    uint8_t y_resolution[2];
    uint8_t palette[48]; // 16 entries red, green, blue
    uint8_t reserved;
    uint8_t planes;            // 0 is taken as 1
    uint8_t bytes_per_line[2]; // of one plane
    uint8_t palette_info[2];   // 1 colour, 2 grey (not used by the reader)
    uint8_t filler[58];
};

static_assert(sizeof(pcx_header_record) == 128);
static_assert(offsetof(pcx_header_record, version) == 1);
static_assert(offsetof(pcx_header_record, encoding) == 2);
static_assert(offsetof(pcx_header_record, bits) == 3);
static_assert(offsetof(pcx_header_record, xmin) == 4);
static_assert(offsetof(pcx_header_record, ymin) == 6);
static_assert(offsetof(pcx_header_record, xmax) == 8);
static_assert(offsetof(pcx_header_record, ymax) == 10);
static_assert(offsetof(pcx_header_record, x_resolution) == 12);
static_assert(offsetof(pcx_header_record, y_resolution) == 14);
static_assert(offsetof(pcx_header_record, palette) == 16);
static_assert(offsetof(pcx_header_record, reserved) == 64);
static_assert(offsetof(pcx_header_record, planes) == 65);
static_assert(offsetof(pcx_header_record, bytes_per_line) == 66);
static_assert(offsetof(pcx_header_record, palette_info) == 68);
static_assert(offsetof(pcx_header_record, filler) == 70);

// The part of the header the reader reads.
constexpr uint16_t pcx_header_used = offsetof(pcx_header_record, palette_info);
constexpr uint16_t pcx_data_offset = sizeof(pcx_header_record);

constexpr uint8_t pcx_manufacturer = 10;
constexpr uint8_t pcx_vga_version = 5;

// The end palette: the marker byte, then 256 x (red, green, blue), the file's last bytes.
constexpr uint8_t pcx_palette_marker = 12;
constexpr uint16_t pcx_end_palette_size = 1 + 768;

// Packed data: a byte below pcx_run is a data byte; from pcx_run on, its low 6 bits count the
// copies of the byte after it.
constexpr uint8_t pcx_run = 0xC0;
constexpr uint8_t pcx_count_mask = 0x3F;
