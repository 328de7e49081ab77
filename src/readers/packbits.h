// The PackBits (Macintosh, TIFF) and ByteRun1 (IFF) run-length scheme, one decoder for the TIFF,
// IFF and MacPaint readers: a signed code byte c; 0 to 127: c + 1 literal bytes follow; -1 to
// -127: the next byte repeated 1 - c times; -128: no operation, the next byte is a code byte
// again.  Bytes come from the buffered input (read_byte); rows are unpacked into a buffer, or
// into `line_buffer` and handed to a row hook (readers/row_sink.h).  The encoder of the LBM
// writer packs one line of bytes at a time.
#pragma once

#include "readers/row_sink.h"

#include <cstdint>

// Whether a code may reach past the end of a row.
enum class packbits_rows : uint8_t {
    clipped, // every row starts with a fresh code: the rest of a code at a row's end is dropped
             // (TIFF)
    carried, // a code goes on into the next row (MacPaint, the plane rows of an IFF row)
};

// The code being unpacked, between rows.
struct packbits_stream {
    packbits_rows rows = packbits_rows::clipped;
    uint8_t literal = 0; // literal bytes of the code still to come
    uint8_t repeat = 0;  // copies of `value` still to come
    uint8_t value = 0;
};

// Unpacks the next `count` bytes into `out` (nullptr: passes over them).  0, or result_file_error
// (-3) when the file ended first (the bytes unpacked so far are in `out`, the rest of it is left as
// it was).
int16_t packbits_unpack(packbits_stream& stream, uint8_t* out, uint16_t count);

// Unpacks `rows` rows of `row_bytes` bytes each into `line_buffer` (at most the hook's room;
// bytes of a longer row are passed over) and hands each to `hook` as picture row y, y + 1, ... at
// column 0 with `pixels` pixels.  The result: 27 when a put answered ESC, -3 when the file ended
// inside a row (the rows before it were put), else the last non-zero answer of a put (0 for none).
int16_t packbits_decode(packbits_stream& stream, uint16_t y, uint16_t rows, uint16_t row_bytes,
                        uint16_t pixels, const row_hook& hook);

// The most bytes packbits_pack makes of `count` bytes: a code byte for every 127 of them.
constexpr uint32_t packbits_room(uint16_t count) {
    return count + (count + 126u) / 127u;
}

// Packs `count` bytes of `in` into `out` (packbits_room(count) bytes): runs of three or more
// equal bytes as one repeat code, the bytes between them as literal codes, at most 127 bytes a
// code; the last two bytes of the line, when no run takes them, as a literal.  The bytes made.
uint16_t packbits_pack(const uint8_t* in, uint16_t count, uint8_t* out);
