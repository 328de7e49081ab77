// The readers' input from the open picture file (`picture_file`): the buffered input of the
// decode passes through `input_buffer` (held by the picture-showing step, at most 32767 bytes),
// and the direct reads and seeks of the header passes.
#pragma once

#include "platform/byte_order.h"

#include <cstdint>

// Bit 15 of a read_byte result: the file has ended after this byte (or, once that was
// reported, before it: the low byte is then 0 and no byte of the file).
constexpr uint16_t input_end = 0x8000;

// The input buffer (a near block) and its size, held by the picture-showing step for one
// showing; nullptr when none is held.
constexpr uint16_t input_buffer_limit = 32767;
extern uint8_t* input_buffer;
extern uint16_t input_size;
// Allocates the input buffer with `size` bytes unless one is held (a held buffer keeps its
// size): false when there is no memory for it.
bool hold_input_buffer(uint16_t size);

// The state of `input_buffer`.
struct input_record {
    uint16_t cursor = 0;   // offset of the next unread byte
    uint16_t count = 0;    // unread bytes from the cursor on
    uint32_t position = 0; // file position of the buffer's first byte
    int16_t past_end = 0;  // a read_byte found nothing left: it delivered no byte of the file
};

extern input_record input;

// Reads the next piece of the file (at most the buffer's size) into `input_buffer`, recording
// the file position of its first byte: the bytes read, 0 at the end of the file, on a read
// error, or when no buffer is held.
uint16_t fill_buffer();

// The byte at the cursor (0-255); when it was the last one the buffer held, the next piece is
// read at once, and bit 15 is set when that brings nothing.  Every later call returns
// `input_end` and sets `past_end`.
inline uint16_t read_byte() {
    if (input.count == 0) {
        input.past_end = 1;
        return input_end;
    }
    uint16_t b = input_buffer[input.cursor++];
    if (--input.count == 0 && fill_buffer() == 0) b |= input_end;
    return b;
}

// The next byte of the file through the buffered input (0-255), or -1 once the file has no byte
// left (`past_end` set): the decoders' byte input.
inline int next_byte() {
    uint16_t b = read_byte();
    return input.past_end ? -1 : int(b & 0xFF);
}

// The unread bytes the buffer holds, `input.count` of them from here on: a decoder that takes
// its bytes in pieces reads them here and passes over them with take_buffered.
inline const uint8_t* buffered_bytes() {
    return input_buffer + input.cursor;
}

// Passes over `count` of the buffered bytes (at most `input.count`); when they were the last
// ones the next piece is read at once, as read_byte does.
inline void take_buffered(uint16_t count) {
    input.cursor = uint16_t(input.cursor + count);
    input.count = uint16_t(input.count - count);
    if (input.count == 0) fill_buffer();
}

// The next `count` bytes into `out`: false when the file ended first (the bytes it had are
// there).
bool read_bytes(uint8_t* out, uint16_t count);
// The same, answering how many bytes there were.
uint16_t read_up_to(uint8_t* out, uint16_t count);
// Passes over the next `count` bytes: false when the file ended first.
bool skip(uint32_t count);

// The file position of the next byte read_byte delivers.
uint32_t input_offset();

// Header passes (and a reader putting the file at its data): reads `count` bytes of the file
// straight into `destination` (anywhere in the program: bytes outside conventional memory come
// through `line_buffer`): the bytes read, fewer on a short read, -1 on a read error.
int32_t read_direct(void* destination, uint16_t count);
// Moves the file position (origin 0 from the start, 1 from the current position, 2 from the
// end): the new position, or -1.  The buffered input starts again with the next fill_buffer.
int32_t seek_direct(int32_t offset, int origin);

// No buffered bytes, position 0, no buffer held (release_work frees a held one).
void reset_input();
