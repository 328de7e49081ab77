// The one way decoded rows leave a reader: the row sink holds where the rows of the decode pass
// go (the screen at A000h, or a picture frame in conventional memory), set when the decode pass
// starts, and emit_row puts a row there with put_line and polls the keyboard once.  The shared
// decoders (LZW, PackBits) hand every row they assemble to a row hook: the sink's own put for
// rows of palette indexes, or a reader's put that first unpacks or converts the row in place
// (TIFF's in readers/tiff.h).
#pragma once

#include "shell/line_buffer.h"

#include <cstdint>

struct row_sink_record {
    uint16_t segment = 0xA000; // put_line's destination segment
    int16_t to_memory = 0;     // the rows go to the picture frame at `segment`
};

extern row_sink_record row_sink;

// A picture kept at its own size by a front end above the program (the converter): while one is
// set, every row the sink is given goes to it whole, with no screen mode, placement, clipping or
// scaling, and the sink counts as a picture frame (to_memory set) for what the readers do only
// on the screen (the palette load, the file's name, the waits of a GIF).  Rows are in
// `line_buffer`, `count` pixels of the class the decode pass converts to (`display_state.kind`).
struct own_size_sink {
    // The row as picture row y from column x, `rows` times down; `translate` as put_line's.
    void (*put)(uint16_t x, uint16_t y, uint16_t count, int16_t translate, uint16_t rows);
    // Plane `plane` (0-3) of row `row`: `count` bytes, the first pixel in the top bit.
    void (*plane_row)(const uint8_t* bits, uint16_t count, uint16_t row, uint8_t plane);
    // A GIF block's rectangle is kept to be put back (disposal method 3), and put back.
    void (*keep_area)(uint16_t left, uint16_t top, uint16_t width, uint16_t height);
    bool (*put_back_area)(); // false: nothing was kept
    // A GIF image (or text block) has been drawn, before its disposal.
    void (*image_drawn)();
};

// The sink's picture: nullptr for the screen or a frame.
extern const own_size_sink* picture_sink;
void set_picture_sink(const own_size_sink* sink);

// The rows of put_lines to the sink: `count` pixels of `line_buffer` as rows y to y + rows - 1
// from column x, without a poll.
void put_sink_rows(uint16_t x, uint16_t y, uint16_t count, int16_t translate, uint16_t rows);

// The decode pass's destination and to-memory flag (the reader contract's arguments) become the
// sink of its rows.
void set_row_sink(uint16_t segment, int16_t to_memory);
// set_row_sink and then start_output: what a decode pass does before its first row.
void start_rows(uint16_t segment, int16_t to_memory);

// Puts `count` pixels of `line_buffer` as picture row `y` from picture column `x` to the sink
// (put_line), then polls the keyboard once (get_key mode 1): the poll's result, 0 when no key
// was waiting, 27 after ESC.
int16_t emit_row(uint16_t x, uint16_t y, uint16_t count, int16_t translate);

// A decode pass's bookkeeping of its polls: a non-zero key is remembered in `last` (the pass
// answers it at its end); false for ESC, which ends the pass.
inline bool remember_key(int16_t key, int16_t& last) {
    if (key == 27) return false; // ESC
    if (key) last = key;
    return true;
}

// A row hook's put: the row assembled in `line_buffer` (`bytes` bytes) for picture row `y` from
// column `x`, with `pixels` pixels a row of the picture; it answers as emit_row does (27 stops
// the decoder).
using row_put = int16_t (*)(uint16_t x, uint16_t y, uint16_t bytes, uint16_t pixels);

struct row_hook {
    row_put put;
    // The bytes of an assembled row `line_buffer` keeps for the put (room for what the put
    // widens the row to; at most `line_room`); bytes of a longer row past it are dropped.
    uint32_t room;
};

// A row of one palette index a byte, put as it is (translated through `pixel_map`).
int16_t emit_index_row(uint16_t x, uint16_t y, uint16_t bytes, uint16_t pixels);
inline constexpr row_hook index_rows{emit_index_row, UINT32_MAX}; // all of `line_room`

// The plane rows of the planar 16-colour pictures (ColoRIX, EGA Paint, Pictor EGA) go to the sink
// as well: to the converter's picture, or through display/plane_lines.h to the screen or the
// frame.  start_plane_rows before the first row, end_plane_rows after the last; put_plane_row
// gives plane `plane` (0-3; the bits of another plane are dropped) of picture row `row`, `count`
// bytes of `bits`, the first pixel in the most significant bit.
void start_plane_rows();
void put_plane_row(const uint8_t* bits, uint16_t count, uint16_t row, uint8_t plane);
void end_plane_rows();

// The screen as the sink.
void reset_row_sink();
