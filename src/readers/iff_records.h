// The on-disk records of an IFF picture file (Deluxe Paint's "FORM" of type "ILBM", bit planes,
// or "PBM ", one byte a pixel), shared by the IFF reader and the LBM writer.  Numbers are
// big-endian, read with be16/be32 (readers/input.h).  Chunks ("BMHD", "CMAP", "BODY", ...) are a
// 4-character name, a 32-bit length and that many bytes, padded to an even count.
#pragma once

#include <cstddef>
#include <cstdint>

// The first 40 bytes of the file: the form header and the bitmap header chunk.
struct iff_header_record {
    char form[4];           // "FORM"
    uint8_t form_length[4]; // bytes after this field
    char form_type[4];      // "ILBM" or "PBM "
    char bmhd[4];           // "BMHD"
    uint8_t bmhd_length[4]; // 20
    uint8_t width[2];
    uint8_t height[2];
    uint8_t x[2];
    uint8_t y[2];
    uint8_t planes;      // bit planes; 8 for "PBM "
    uint8_t masking;     // 1: a mask plane follows the planes of each row
    uint8_t compression; // 0 plain, 1 ByteRun1
    uint8_t pad;
    uint8_t transparent[2]; // transparent colour
    uint8_t x_aspect;
    uint8_t y_aspect;
    uint8_t page_width[2];
    uint8_t page_height[2];
};

static_assert(sizeof(iff_header_record) == 40);
static_assert(offsetof(iff_header_record, form_length) == 4);
static_assert(offsetof(iff_header_record, form_type) == 8);
static_assert(offsetof(iff_header_record, bmhd) == 12);
static_assert(offsetof(iff_header_record, bmhd_length) == 16);
static_assert(offsetof(iff_header_record, width) == 20);
static_assert(offsetof(iff_header_record, height) == 22);
static_assert(offsetof(iff_header_record, x) == 24);
static_assert(offsetof(iff_header_record, planes) == 28);
static_assert(offsetof(iff_header_record, masking) == 29);
static_assert(offsetof(iff_header_record, compression) == 30);
static_assert(offsetof(iff_header_record, transparent) == 32);
static_assert(offsetof(iff_header_record, x_aspect) == 34);
static_assert(offsetof(iff_header_record, page_width) == 36);
static_assert(offsetof(iff_header_record, page_height) == 38);

constexpr uint8_t iff_masking_plane = 1;

// The Amiga display mode of the "CAMG" chunk (32 bits): hold-and-modify.
constexpr uint32_t iff_camg_ham = 0x800;

// A chunk's name and length.
struct iff_chunk_record {
    char name[4];
    uint8_t length[4];
};

static_assert(sizeof(iff_chunk_record) == 8);
static_assert(offsetof(iff_chunk_record, length) == 4);
