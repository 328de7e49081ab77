// The current picture format: the row of the format table that the last file name selected, and
// the extension text that name had (the "not a valid ... file" message names it).
//
// How the readers are laid out: one source file per format here (gif.cpp, tiff.cpp, ...), and
// each format's on-disk records in one header, `<format>_records.h`, which its reader and its
// writer (writers/) both include: each record a struct of the file's bytes in order (fields of
// more than one byte as byte arrays in the file's byte order, read with le16/le32/be16/be32 of
// readers/input.h), with static_asserts on its size and the offset of every field, so that no
// code reads a header through raw offsets like h[8].  gif_records.h is the model.  Decoders that
// several formats share (lzw, packbits) sit beside the readers and hand their rows to the row
// sink (row_sink.h).
#pragma once

#include <cstdint>

constexpr int16_t format_gif = 0;
constexpr int16_t format_targa = 7;

// 0 to 13; it starts at 0 (GIF) and keeps its value from one file to the next.
extern int16_t format_index;
// The extension of the last file name looked at, at most three characters; empty for none.
extern char format_ext[4];

void reset_format();
