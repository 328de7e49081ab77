// The LZW encoder of the GIF writer: variable-width codes from the minimum code size + 1 up to
// 12 bits, a clear code when the table is full, the codes packed least significant bit first
// into sub-blocks of at most 254 data bytes, each behind its length byte, in the work buffer.
// The string table is a hash of the strings' codes by their prefix and last byte: open
// addressing over 5003 words, each 0 (free) or prefix << 20 | byte << 12 | code.  A key's probe
// starts at byte << 4 ^ prefix (one step from the prefix found last, so that the search for the
// next pixel waits little on the last one) and steps back by a multiplicative hash of the key
// (double hashing) until it meets the key or a free word.

#include "writers/writers.h"

#include "shell/messages.h"

#include <cstring>

namespace {

constexpr uint8_t full_block = 254;
// The work buffer goes to the file at a sub-block's end once it holds this much less than its
// size: a whole sub-block more still fits.
constexpr uint16_t flush_margin = 300;
constexpr uint16_t widest_code = 12;

constexpr uint32_t table_slots = 5003; // a prime; at most 3838 codes in it
static_assert(table_slots * sizeof(uint32_t) <= lzw_table_bytes);

struct encoder_state {
    uint8_t* table = nullptr; // table_slots words, in the host's byte order
    uint8_t code_size = 0;    // the minimum code size s: codes below 2^s stand for themselves
    uint16_t size = 0;        // bits of the codes the table has reached
    uint16_t width = 0;       // bits of the next code written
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
    std::memset(lzw.table, 0, table_slots * sizeof(uint32_t));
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

// One data byte into the current sub-block, a new one begun when the last is full.  A begun
// sub-block has its room in the work buffer (flush_margin), so its bytes go straight there.
[[gnu::always_inline]] inline int16_t data_byte(uint8_t byte) {
    if (lzw.block_left == 0 && begin_block() < 0) return result_file_error;
    if (save.fill < save.work_size) {
        save.work_buffer[save.fill++] = byte;
    } else if (append(byte) < 0) {
        return result_file_error;
    }
    --lzw.block_left;
    return 0;
}

// The code in the width taken over at the end of the last write; then the width takes the
// table's size, so the first code after the size grew is still in the old width.  A code makes
// at most two whole bytes (7 bits waiting and 12 more): they go straight into the work buffer
// while the sub-block and the buffer have room for two, else one at a time through data_byte.
[[gnu::always_inline]] inline int16_t write_code(uint16_t code) {
    uint32_t bits = lzw.accumulator | uint32_t(code) << lzw.pending;
    unsigned pending = lzw.pending + lzw.width;
    lzw.width = lzw.size;
    if (lzw.block_left >= 2 && save.fill + 2u <= save.work_size) {
        unsigned whole = pending / 8;
        uint8_t* out = save.work_buffer + save.fill;
        out[0] = uint8_t(bits);
        out[1] = uint8_t(bits >> 8); // a byte not yet whole is written again with a later code
        save.fill = uint16_t(save.fill + whole);
        lzw.block_left = uint16_t(lzw.block_left - whole);
        lzw.accumulator = bits >> (8 * whole);
        lzw.pending = uint16_t(pending - 8 * whole);
        return 0;
    }
    lzw.accumulator = bits;
    lzw.pending = uint16_t(pending);
    while (lzw.pending > 7) {
        if (data_byte(uint8_t(lzw.accumulator)) < 0) return result_file_error;
        lzw.accumulator >>= 8;
        lzw.pending = uint16_t(lzw.pending - 8);
    }
    return 0;
}

uint32_t slot(const uint8_t* table, uint32_t i) {
    uint32_t word;
    std::memcpy(&word, table + i * sizeof word, sizeof word);
    return word;
}

// The code of the string of the prefix and byte p in `table`, or 0 (then `free_slot` is where
// it goes).
[[gnu::always_inline]] inline uint16_t child(const uint8_t* table, uint16_t prefix, uint8_t p,
                                             uint32_t& free_slot) {
    uint32_t key = uint32_t(prefix) << 8 | p;
    // The first word: below 4096, as prefix and byte << 4 are.  The step (any step reaches
    // every word, the size being a prime) is a hash of the key scaled to the table, taken only
    // when the first word is another key's.
    uint32_t i = uint32_t(p) << 4 ^ prefix;
    uint32_t step = 0;
    for (;;) {
        uint32_t word = slot(table, i);
        if (word == 0) {
            free_slot = i;
            return 0;
        }
        if (word >> 12 == key) return uint16_t(word & 0xFFF);
        if (step == 0) step = 1 + uint32_t((uint64_t(key * 0x85EBCA77u) * (table_slots - 1)) >> 32);
        i = i >= step ? i - step : i + table_slots - step;
    }
}

} // namespace

int16_t lzw_start(uint8_t* tables, uint8_t code_size) {
    lzw = encoder_state{};
    lzw.table = tables;
    lzw.code_size = code_size;
    if (begin_block() < 0) return result_file_error;
    init_table();
    lzw.width = lzw.size;
    return write_code(clear_code());
}

int16_t lzw_pixels(const uint8_t* pixels, uint16_t count) {
    uint16_t i = 0;
    if (!lzw.started && count > 0) {
        lzw.started = true;
        lzw.prefix = pixels[i++];
    }
    uint8_t* const table = lzw.table;
    uint16_t prefix = lzw.prefix;
    for (; i < count; ++i) {
        uint8_t pixel = pixels[i];
        uint32_t free_slot = 0;
        if (uint16_t c = child(table, prefix, pixel, free_slot)) {
            prefix = c;
            continue;
        }
        // The string goes in as the next code, and its prefix's code out.
        uint32_t word = (uint32_t(prefix) << 8 | pixel) << 12 | lzw.next_free++;
        std::memcpy(table + free_slot * sizeof word, &word, sizeof word);
        if (write_code(prefix) < 0) return result_file_error;
        prefix = pixel;
        if (lzw.next_free != uint16_t(1 << lzw.size)) continue;
        if (lzw.size < widest_code) {
            ++lzw.size;
            continue;
        }
        init_table();
        if (write_code(clear_code()) < 0) return result_file_error;
    }
    lzw.prefix = prefix;
    return 0;
}

int16_t lzw_finish() {
    if (lzw.started && write_code(lzw.prefix) < 0) return result_file_error;
    if (write_code(uint16_t(clear_code() + 1)) < 0) return result_file_error;
    if (lzw.pending > 0 && data_byte(uint8_t(lzw.accumulator)) < 0) return result_file_error;
    lzw.pending = 0;
    save.work_buffer[lzw.length_at] = uint8_t(full_block - lzw.block_left);
    return 0;
}
