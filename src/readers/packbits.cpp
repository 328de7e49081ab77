/*
 * Unpacking is resumable: the stream keeps what is left of a code, so a request for bytes may stop
 * in the middle of one and the next goes on from there. Both public decoders draw on the same
 * unpacking loop and then settle the row's end by the stream's `rows` mode. The packer is separate
 * and keeps no state between calls.
 */
#include "readers/packbits.h"

#include "input/get_key.h"
#include "readers/input.h"
#include "readers/refusal.h"
#include "shell/line_buffer.h"
#include "shell/messages.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t no_operation = 0x80;

// Starts the next code: false when the file has ended.
bool next_code(packbits_stream& s) {
    // Entered only with `literal` and `repeat` both 0, and sets just one of them, so the two are
    // never pending together.
    for (;;) {
        int c = next_byte();
        if (c < 0) return false;
        if (c == no_operation) continue;
        if (c < no_operation) {
            s.literal = uint8_t(c + 1);
            return true;
        }
        int v = next_byte();
        if (v < 0) return false;
        // The code byte is held unsigned: 0xFE is -2 and gives 257 - 254 = 3 copies, 0x81 gives
        // the most, 128.
        s.repeat = uint8_t(257 - c);
        s.value = uint8_t(v);
        return true;
    }
}

// Unpacks up to `count` bytes into `out` (nullptr: passes over them); the bytes unpacked, fewer
// when the file ended.
uint16_t unpack(packbits_stream& s, uint8_t* out, uint16_t count) {
    uint16_t done = 0;
    while (done < count) {
        if (s.literal == 0 && s.repeat == 0 && !next_code(s)) break;
        if (s.repeat) {
            auto n = uint16_t(std::min<uint16_t>(s.repeat, uint16_t(count - done)));
            if (out) std::memset(out + done, s.value, n);
            s.repeat = uint8_t(s.repeat - n);
            done = uint16_t(done + n);
            continue;
        }
        // A literal's bytes go in one copy from the input buffer.
        auto n = uint16_t(std::min<uint16_t>(s.literal, uint16_t(count - done)));
        // A failed skip counts as 0 bytes, a short read as what it got; either ends the loop
        // below.
        uint16_t got = out ? read_up_to(out + done, n) : skip(n) ? n : 0;
        s.literal = uint8_t(s.literal - got);
        done = uint16_t(done + got);
        if (got < n) break;
    }
    return done;
}

// A clipped row ends its code: the rest of a literal is read past, the rest of a run dropped.
bool end_row(packbits_stream& s) {
    if (s.rows == packbits_rows::carried) return true;
    s.repeat = 0;
    // Literal bytes are still in the input and would be taken for codes, while a run's value byte
    // has already been read.
    bool whole = skip(s.literal);
    s.literal = 0;
    return whole;
}

} // namespace

int16_t packbits_unpack(packbits_stream& stream, uint8_t* out, uint16_t count) {
    if (unpack(stream, out, count) < count)
        return refuse(result_file_error, "the PackBits data ends inside a row");
    return end_row(stream) ? 0
                           : refuse(result_file_error, "a PackBits run goes past the end of a row");
}

int16_t packbits_decode(packbits_stream& stream, uint16_t y, uint16_t rows, uint16_t row_bytes,
                        uint16_t pixels, const row_hook& hook) {
    auto kept = uint16_t(std::min<uint32_t>({row_bytes, hook.room, line_room}));
    int16_t last = 0;
    for (uint16_t r = 0; r < rows; ++r) {
        if (unpack(stream, line_buffer, kept) < kept)
            return refuse(result_file_error, "the PackBits data ends inside a row");
        // When the whole row was kept this asks for 0 bytes and reads no code.
        if (unpack(stream, nullptr, uint16_t(row_bytes - kept)) < row_bytes - kept)
            return refuse(result_file_error, "the PackBits data ends inside a row");
        if (!end_row(stream))
            return refuse(result_file_error, "a PackBits run goes past the end of a row");
        int16_t answer = hook.put(0, uint16_t(y + r), kept, pixels);
        if (answer == key_esc) return key_esc;
        if (answer) last = answer;
    }
    return last;
}

// Greedy, one code a turn: 5 5 5 7 8 becomes FE 05 01 07 08. Two equal bytes stay in a literal.
uint16_t packbits_pack(const uint8_t* in, uint16_t count, uint8_t* out) {
    constexpr uint16_t longest = 127;
    uint16_t at = 0;
    uint16_t made = 0;
    auto run_at = [&](uint16_t i) {
        return i + 2u < count && in[i + 1] == in[i] && in[i + 2] == in[i];
    };
    while (at < count) {
        if (run_at(at)) {
            uint16_t k = 1;
            while (at + k < count && k < longest && in[at + k] == in[at])
                ++k;
            // The negative count as a byte: k = 3 gives 0xFE, k = 127 gives 0x82, so 0x80 is never
            // made.
            out[made++] = uint8_t(1 - k);
            out[made++] = in[at];
            at = uint16_t(at + k);
            continue;
        }
        uint16_t k = 1;
        // The literal stops where a run begins, leaving it to the next turn.
        while (at + k < count && k < longest && !run_at(uint16_t(at + k)))
            ++k;
        out[made++] = uint8_t(k - 1);
        std::memcpy(out + made, in + at, k);
        made = uint16_t(made + k);
        at = uint16_t(at + k);
    }
    return made;
}
