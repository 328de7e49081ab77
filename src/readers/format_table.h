// The reader framework: the format table that pairs each extension text with its reader, the
// choice of the reader from a file name, and the buffers the picture-showing step provides the
// readers with for one showing (the input buffer and the LZW tables).
//
// Every reader is called twice: the header pass reader(0, 0, 0) checks the file (open at offset
// 0), fills `picture_info` and its `source_desc` and answers >= 0 (most readers the palette
// kind) or an error code; the decode pass reader(1, segment, to_memory) delivers the rows
// through put_line to the screen (A000h) or to a picture frame, and answers 0, 27 after ESC,
// the last key a poll returned, or an error code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

using reader_function = int16_t (*)(int16_t pass, uint16_t destination, int16_t to_memory);

struct format_row {
    const char* ext; // extension text; its first two characters select the row
    reader_function reader;
};

constexpr size_t format_count = 14;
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

// The reader of a format whose decoder this build does not have: every file is "not a valid"
// file of that format (-2).
int16_t no_reader(int16_t pass, uint16_t destination, int16_t to_memory);

// ---- The buffers of one showing ---------------------------------------------------------------

constexpr uint16_t input_buffer_limit = 32767;
constexpr uint16_t lzw_tables_size = 16500;

// The readers' input buffer (a near block) and its size; nullptr when none is held.
extern uint8_t* input_buffer;
extern uint16_t input_size;
// The LZW decoder's tables (a near block); nullptr when none are held.
extern uint8_t* lzw_tables;

// Allocates the input buffer with `size` bytes unless one is held (a held buffer keeps its
// size): false when there is no memory for it.
bool hold_input_buffer(uint16_t size);
// Allocates the LZW tables unless they are held: false when there is no memory for them.
bool hold_lzw_tables();

// The table's readers as built and no buffers held (release_work frees held ones).
void reset_format_table();
