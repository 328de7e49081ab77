// The reader framework: the format table that pairs each extension text with its reader, and the
// choice of the reader from a file name.
//
// Every reader is called twice: the header pass reader(0, 0, 0) checks the file (open at offset
// 0), fills `picture_info` and its `source_desc` and answers >= 0 (most readers the palette
// kind) or an error code; the decode pass reader(1, segment, to_memory) delivers the rows
// through put_line to the screen (A000h) or to a picture frame, and answers 0, 27 after ESC,
// the last key a poll returned, or an error code.
//
// How the readers are laid out: one source file per format here (gif.cpp, tiff.cpp, ...), and
// each format's on-disk records in one header, `<format>_records.h`, which its reader and its
// writer (writers/) both include: each record a struct of the file's bytes in order (fields of
// more than one byte as byte arrays in the file's byte order, read with le16/le32/be16/be32 of
// platform/byte_order.h), with static_asserts on its size and the offset of every field, so that no
// code reads a header through raw offsets like h[8].  gif_records.h is the model.  Decoders that
// several formats share (lzw, packbits) sit beside the readers and hand their rows to the row
// sink (row_sink.h).
#pragma once

#include "shell/format.h"

#include <array>
#include <cstddef>
#include <cstdint>

using reader_function = int16_t (*)(int16_t pass, uint16_t destination, int16_t to_memory);

struct format_row {
    const char* ext; // extension text; its first two characters select the row
    reader_function reader;
};

constexpr int16_t format_lbm = 5;
constexpr int16_t format_iff = 8; // read by the LBM row's reader, recorded as 5
constexpr int16_t format_fra = 9; // read by the GIF row's reader, recorded as 0
constexpr int16_t format_tiff = 12;

// The rows in their order: GIF, PIC, CUT, PCX, SCx, LBM, MAC, TGA, IFF, FRA, BIF, BMP, TIF, HRZ.
// The reader entries can be replaced (tests put readers of their own in).
extern std::array<format_row, format_count> format_table;

// Sets `format_index` and `format_ext` from the extension of `name`; a name without an
// extension, or with one no row matches, keeps the previous index.
void pick_format(const char* name);

// The table's readers as built.
void reset_format_table();
