#include "readers/lzw.h"

#include "display/banks.h"
#include "display/picture_info.h"
#include "input/get_key.h"
#include "readers/input.h"
#include "readers/refusal.h"
#include "shell/dos_calls.h"
#include "shell/line_buffer.h"
#include "shell/work.h"

#include <algorithm>
#include <cstring>

uint8_t* lzw_tables = nullptr;

namespace {

void release_lzw_tables() {
    free_memory(lzw_tables);
    lzw_tables = nullptr;
}

constexpr int max_code_bits = 12;
constexpr int passes = 4;

// What read_code gives besides a code.
constexpr int blocks_ended = -1; // GIF: a zero-size sub-block
constexpr int data_ended = -2;   // no byte of the file left

// What emitting a row leads to.
enum class row_end { go_on, escape, done };

struct decoder {
    bool tiff;
    int root_bits;
    int code_bits;
    uint16_t clear;
    uint16_t end;
    uint16_t next;
    uint16_t limit;
    uint16_t mask;
    int old_code; // -1 until the first code of the stream or after a clear
    uint8_t first_byte;
    uint16_t block_left; // GIF: bytes left in the current sub-block
    bool terminated;     // GIF: the zero-size sub-block has been read
    uint32_t bits;       // the bit reservoir
    int held;            // bits held in it

    uint8_t* stack;
    uint8_t* suffix;
    uint8_t* prefix;

    // The row being assembled: `pending` counts every byte of it, of which the first `room`
    // are kept in `line_buffer` (the bytes past them belong to a row too wide for it).
    uint32_t row_bytes;
    uint32_t pending;
    uint32_t room;
    row_hook rows;
    uint16_t x, y, width, height;
    uint16_t row_y;
    int32_t rows_left;
    int pass;
    int step;
    bool emitted;
};

// The length of each code's string, beside the tables: a string that fits in the row being
// assembled is written straight into `line_buffer`, from its end.
uint16_t string_length[lzw_table_entries];

uint16_t prefix_of(const decoder& d, uint16_t code) {
    uint16_t p;
    std::memcpy(&p, d.prefix + size_t(code) * 2, 2);
    return p;
}

void set_prefix(decoder& d, uint16_t code, uint16_t value) {
    std::memcpy(d.prefix + size_t(code) * 2, &value, 2);
}

void reset_table(decoder& d) {
    for (uint32_t c = 0; c < (1u << d.root_bits) + 2; ++c)
        string_length[c] = 1;
    d.clear = uint16_t(1u << d.root_bits);
    d.end = uint16_t(d.clear + 1);
    d.next = uint16_t(d.clear + 2);
    d.code_bits = d.root_bits + 1;
    d.limit = uint16_t(1u << d.code_bits);
    d.mask = uint16_t(d.limit - 1);
    d.old_code = -1;
}

// GIF: codes from the data sub-blocks, least significant bits first.
int read_gif_code(decoder& d) {
    while (d.held < d.code_bits) {
        if (d.block_left == 0) {
            int size = next_byte();
            if (size < 0) return data_ended;
            if (size == 0) {
                d.terminated = true;
                return blocks_ended;
            }
            d.block_left = uint16_t(size);
        }
        int b = next_byte();
        if (b < 0) return data_ended;
        --d.block_left;
        d.bits |= uint32_t(b) << d.held;
        d.held += 8;
    }
    int code = int(d.bits & d.mask);
    d.bits >>= d.code_bits;
    d.held -= d.code_bits;
    return code;
}

// TIFF: codes from a plain byte stream, most significant bits first.
int read_tiff_code(decoder& d) {
    while (d.held < d.code_bits) {
        int b = next_byte();
        if (b < 0) return data_ended;
        d.bits = (d.bits << 8) | uint32_t(b);
        d.held += 8;
    }
    d.held -= d.code_bits;
    int code = int((d.bits >> d.held) & d.mask);
    d.bits &= (1u << d.held) - 1;
    return code;
}

int read_code(decoder& d) {
    return d.tiff ? read_tiff_code(d) : read_gif_code(d);
}

// GIF: the rest of the image's sub-blocks, up to and including the terminator.
void pass_over_blocks(decoder& d) {
    while (!d.terminated) {
        while (d.block_left > 0) {
            if (next_byte() < 0) return;
            --d.block_left;
        }
        int size = next_byte();
        if (size < 0) return;
        d.terminated = size == 0;
        d.block_left = uint16_t(size);
    }
}

// Hands the row to the row hook (which puts it and polls the keyboard) and moves to the next
// row of the interlace order.
row_end row_done(decoder& d, uint32_t bytes) {
    int16_t key = d.rows.put(d.x, d.row_y, uint16_t(bytes), d.width);
    d.emitted = true;
    d.row_y = uint16_t(d.row_y + d.step);
    d.rows_left -= d.step;
    // A pass without rows (an image of fewer than 8 rows) is passed over.
    while (d.rows_left <= 0) {
        if (++d.pass == passes) return row_end::done;
        d.step = 16 >> d.pass;
        d.row_y = uint16_t(d.y + d.step / 2);
        d.rows_left = int32_t(d.height) - d.step / 2;
    }
    return key == key_esc ? row_end::escape : row_end::go_on;
}

// Appends a string to the row; every row it completes is emitted.
row_end output(decoder& d, const uint8_t* s, uint32_t n) {
    while (n > 0) {
        uint32_t take = std::min(n, d.row_bytes - d.pending);
        if (d.pending < d.room)
            std::memcpy(line_buffer + d.pending, s, std::min(take, d.room - d.pending));
        d.pending += take;
        s += take;
        n -= take;
        if (d.pending < d.row_bytes) break;
        d.pending = 0;
        row_end e = row_done(d, std::min(d.row_bytes, d.room));
        if (e != row_end::go_on) return e;
    }
    return row_end::go_on;
}

// Writes the string of a code backwards, its last byte just before `at`; its first byte becomes
// the first byte.  The position of that first byte.
[[gnu::always_inline]] inline uint8_t* write_string(decoder& d, uint8_t* at, uint16_t code) {
    if (code == d.next) {
        *--at = d.first_byte;
        code = uint16_t(d.old_code);
    }
    while (code > d.end) {
        *--at = d.suffix[code];
        code = prefix_of(d, code);
    }
    *--at = uint8_t(code);
    d.first_byte = uint8_t(code);
    return at;
}

// The string of a code, on the stack in output order from the returned position.
uint8_t* expand(decoder& d, uint16_t code) {
    return write_string(d, d.stack + lzw_stack_top, code);
}

[[gnu::always_inline]] inline void add_entry(decoder& d) {
    if (d.next >= lzw_table_entries) return; // full: no entries until the next clear
    d.suffix[d.next] = d.first_byte;
    set_prefix(d, d.next, uint16_t(d.old_code));
    string_length[d.next] = uint16_t(string_length[d.old_code] + 1);
    ++d.next;
    uint32_t reach = d.tiff ? d.next + 1u : d.next;
    if (reach >= d.limit && d.code_bits < max_code_bits) {
        ++d.code_bits;
        d.limit = uint16_t(d.limit << 1);
        d.mask = uint16_t(d.mask * 2 + 1);
    }
}

int16_t end_code(decoder& d) {
    if (!d.emitted && d.pending > 0) {
        row_end e = row_done(d, std::min(d.pending, d.room));
        if (e == row_end::escape) return key_esc;
    }
    return 0;
}

// The GIF codes of the common case, as long as they come: codes read from the current sub-block
// without a refill of the input, each an entry of the table or a root (not the clear or end
// code) whose string ends inside the row being assembled; such a string is written straight
// into `line_buffer` from its last byte back.  The state lives in locals here, with a 64-bit
// bit reservoir filled eight bytes at a time, and goes back to `d` (whole unread bytes back to
// the input) when a code falls outside that case, for decode to take.
void fast_gif_codes(decoder& d) {
    // The bytes that may be taken: those of the sub-block, leaving one in the input buffer so
    // that it is not refilled here.
    uint32_t budget = std::min<uint32_t>(d.block_left, input.count > 0 ? input.count - 1u : 0u);
    const uint8_t* const start = input_buffer + input.cursor;
    const uint8_t* in = start;
    const uint8_t* const stop = start + budget;
    uint64_t bits = d.bits;
    int held = d.held;
    // A copy of the state that no store into the row can reach, so that it stays in registers.
    decoder f = d;
    const uint32_t row_end_at = std::min(f.row_bytes, f.room + 1);
    for (;;) {
        if (held < f.code_bits) {
            if (stop - in >= 8) {
                uint64_t word;
                std::memcpy(&word, in, 8);
                bits |= word << held;
                in += (63 - held) >> 3;
                held |= 56;
            } else {
                while (held < f.code_bits && in < stop) {
                    bits |= uint64_t(*in++) << held;
                    held += 8;
                }
                if (held < f.code_bits) break;
            }
        }
        uint32_t code = uint32_t(bits) & f.mask;
        if (code - f.clear <= 1 || code > f.next) break; // clear, end, or a bad code
        uint32_t length = code == f.next ? string_length[f.old_code] + 1u : string_length[code];
        uint32_t end = f.pending + length;
        if (end >= row_end_at) break;
        bits >>= f.code_bits;
        held -= f.code_bits;
        write_string(f, line_buffer + end, uint16_t(code));
        f.pending = end;
        add_entry(f);
        f.old_code = int(code);
    }
    // Whole bytes still in the reservoir go back to the input.
    in -= held >> 3;
    held &= 7;
    uint32_t used = uint32_t(in - start);
    f.bits = uint32_t(bits) & ((1u << held) - 1);
    f.held = held;
    f.block_left = uint16_t(f.block_left - used);
    input.cursor = uint16_t(input.cursor + used);
    input.count = uint16_t(input.count - used);
    d = f;
}

int16_t decode(decoder& d) {
    for (;;) {
        if (!d.tiff && d.old_code >= 0) fast_gif_codes(d);
        int code = read_code(d);
        if (code == blocks_ended) return 0;
        if (code == data_ended)
            return refuse(lzw_data_ended, "the LZW data ends before the picture does");
        if (code == d.end) return end_code(d);
        row_end e;
        if (code == d.clear || d.old_code < 0) {
            if (code == d.clear) {
                reset_table(d);
                do
                    code = read_code(d);
                while (code == d.clear);
                if (code == blocks_ended) return 0;
                if (code == data_ended)
                    return refuse(lzw_data_ended, "the LZW data ends before the picture does");
                if (code == d.end) return end_code(d);
            }
            if (code > d.end)
                return refuse(lzw_bad_code, "a bad LZW code: %d after a clear code", code);
            d.old_code = code;
            d.first_byte = uint8_t(code);
            e = output(d, &d.first_byte, 1);
        } else {
            if (code > d.next)
                return refuse(lzw_bad_code, "a bad LZW code: %d where the table ends at %d", code,
                              int(d.next));
            uint8_t* sp = expand(d, uint16_t(code));
            add_entry(d);
            d.old_code = code;
            e = output(d, sp, uint32_t(d.stack + lzw_stack_top - sp));
        }
        if (e == row_end::escape) return key_esc;
        if (e == row_end::done) return 0;
    }
}

} // namespace

int16_t lzw_decode(uint16_t x, uint16_t y, uint16_t width, int16_t tiff_mode,
                   const row_hook& rows) {
    decoder d{};
    d.tiff = tiff_mode != 0;
    d.root_bits = d.tiff ? 8 : picture_info.code_size;
    d.stack = lzw_tables;
    d.suffix = lzw_tables + lzw_suffix_offset;
    d.prefix = lzw_tables + lzw_prefix_offset;
    d.x = x;
    d.y = d.row_y = y;
    d.width = width;
    d.height = picture_info.image_height;
    d.rows_left = d.height;
    d.step = picture_info.interlaced ? 8 : 1;
    if (d.tiff) {
        uint16_t bits = std::max<uint16_t>(picture_info.code_size, 1);
        uint32_t per_byte = bits < 8 ? 8u / bits : 1u;
        uint32_t samples = bits < 8 ? 1u : std::max<uint16_t>(picture_info.samples, 1);
        d.row_bytes = (width + per_byte - 1) / per_byte * samples;
    } else {
        d.row_bytes = width;
    }
    d.rows = rows;
    d.room = std::min(rows.room, line_room);

    int16_t result;
    if (!lzw_tables || (!d.tiff && (d.root_bits < 2 || d.root_bits > 9))) {
        result = lzw_tables ? refuse(lzw_bad_code_size, "an LZW code size of %u, not 2 to 9",
                                     unsigned(d.root_bits))
                            : lzw_bad_code_size;
    } else if (d.row_bytes == 0 || d.height == 0) {
        // No pixel to place: the codes are passed over.
        if (!d.tiff) pass_over_blocks(d);
        result = 0;
    } else {
        reset_table(d);
        result = decode(d);
        if (result == 0 && !d.tiff) pass_over_blocks(d);
    }
    select_bank_zero();
    return result;
}

bool hold_lzw_tables() {
    register_release(work_lzw_tables, release_lzw_tables);
    if (lzw_tables) return true;
    lzw_tables = static_cast<uint8_t*>(get_memory(lzw_tables_size));
    return lzw_tables != nullptr;
}

void reset_lzw() {
    lzw_tables = nullptr;
}
