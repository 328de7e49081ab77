// The LZW encoder of the GIF writer: variable-width codes from the minimum code size + 1 up to
// 12 bits, a clear code when the table is full, the codes packed least significant bit first
// into sub-blocks of at most 254 data bytes, each behind its length byte, in the work buffer.
// The string table keeps each code's children as a first child and a chain of next siblings.

#include "writers/writers.h"

#include "shell/messages.h"

#include <cstring>

namespace {

constexpr uint8_t full_block = 254;
// The work buffer goes to the file at a sub-block's end once it holds this much less than its
// size: a whole sub-block more still fits.
constexpr uint16_t flush_margin = 300;
constexpr uint16_t widest_code = 12;

struct encoder_state {
    uint8_t* suffix = nullptr;
    uint16_t* first_child = nullptr;
    uint16_t* next_sibling = nullptr;
    uint8_t code_size = 0; // the minimum code size s: codes below 2^s stand for themselves
    uint16_t size = 0;     // bits of the codes the table has reached
    uint16_t width = 0;    // bits of the next code written
    uint16_t next_free = 0;
    uint16_t prefix = 0;
    bool started = false; // the first pixel has become the prefix
    uint32_t accumulator = 0;
    uint16_t pending = 0;    // bits in the accumulator
    uint16_t block_left = 0; // data bytes the current sub-block still takes
    uint16_t length_at = 0;  // where the current sub-block's length byte is in the work buffer
};

encoder_state lzw;

uint16_t clear_code() {
    return uint16_t(1 << lzw.code_size);
}

void init_table() {
    lzw.size = uint16_t(lzw.code_size + 1);
    lzw.next_free = uint16_t(clear_code() + 2);
    std::memset(lzw.first_child, 0, lzw_codes * sizeof(uint16_t));
    std::memset(lzw.next_sibling, 0, lzw_codes * sizeof(uint16_t));
    for (uint16_t i = 0; i < clear_code(); ++i)
        lzw.suffix[i] = uint8_t(i);
}

int16_t append(uint8_t byte) {
    return write_buffered(&byte, 1, 0, save.work_size) < 0 ? result_file_error : 0;
}

// A new sub-block: the buffer to the file first when it is nearly full, then the length byte.
int16_t begin_block() {
    if (save.buffered_used && save.fill >= save.work_size - flush_margin &&
        write_buffered(nullptr, 0, 1, save.work_size) < 0)
        return result_file_error;
    lzw.length_at = save.buffered_used ? save.fill : 0;
    lzw.block_left = full_block;
    return append(full_block);
}

// One data byte into the current sub-block, a new one begun when the last is full.
int16_t data_byte(uint8_t byte) {
    if (lzw.block_left == 0 && begin_block() < 0) return result_file_error;
    if (append(byte) < 0) return result_file_error;
    --lzw.block_left;
    return 0;
}

// The code in the width taken over at the end of the last write; then the width takes the
// table's size, so the first code after the size grew is still in the old width.
int16_t write_code(uint16_t code) {
    lzw.accumulator |= uint32_t(code) << lzw.pending;
    lzw.pending = uint16_t(lzw.pending + lzw.width);
    while (lzw.pending > 7) {
        if (data_byte(uint8_t(lzw.accumulator)) < 0) return result_file_error;
        lzw.accumulator >>= 8;
        lzw.pending = uint16_t(lzw.pending - 8);
    }
    lzw.width = lzw.size;
    return 0;
}

// The child of the prefix with suffix p, or 0.
uint16_t child(uint16_t prefix, uint8_t p) {
    for (uint16_t c = lzw.first_child[prefix]; c != 0; c = lzw.next_sibling[c])
        if (lzw.suffix[c] == p) return c;
    return 0;
}

void add_child(uint16_t prefix, uint8_t p) {
    uint16_t code = lzw.next_free++;
    lzw.suffix[code] = p;
    lzw.first_child[code] = lzw.next_sibling[code] = 0;
    uint16_t c = lzw.first_child[prefix];
    if (c == 0) {
        lzw.first_child[prefix] = code;
        return;
    }
    while (lzw.next_sibling[c] != 0)
        c = lzw.next_sibling[c];
    lzw.next_sibling[c] = code;
}

} // namespace

int16_t lzw_start(uint8_t* tables, uint8_t code_size) {
    lzw = encoder_state{};
    lzw.suffix = tables;
    lzw.first_child = reinterpret_cast<uint16_t*>(tables + lzw_codes);
    lzw.next_sibling = lzw.first_child + lzw_codes;
    lzw.code_size = code_size;
    if (begin_block() < 0) return result_file_error;
    init_table();
    lzw.width = lzw.size;
    return write_code(clear_code());
}

int16_t lzw_pixel(uint8_t pixel) {
    if (!lzw.started) {
        lzw.started = true;
        lzw.prefix = pixel;
        return 0;
    }
    if (uint16_t c = child(lzw.prefix, pixel)) {
        lzw.prefix = c;
        return 0;
    }
    add_child(lzw.prefix, pixel);
    if (write_code(lzw.prefix) < 0) return result_file_error;
    lzw.prefix = pixel;
    if (lzw.next_free != uint16_t(1 << lzw.size)) return 0;
    if (lzw.size < widest_code) {
        ++lzw.size;
        return 0;
    }
    init_table();
    return write_code(clear_code());
}

int16_t lzw_finish() {
    if (lzw.started && write_code(lzw.prefix) < 0) return result_file_error;
    if (write_code(uint16_t(clear_code() + 1)) < 0) return result_file_error;
    if (lzw.pending > 0 && data_byte(uint8_t(lzw.accumulator)) < 0) return result_file_error;
    lzw.pending = 0;
    save.work_buffer[lzw.length_at] = uint8_t(full_block - lzw.block_left);
    return 0;
}
