// The bank window: bank selection by address, block copies across banks, the screen clear and
// the planar register state.

#include "display/video_window.h"

#include "display/adapter.h"
#include "display/banks.h"
#include "display/display_state.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "shell/dos_calls.h"
#include "shell/line_buffer.h"
#include "shell/options.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t sequencer = 0x3C4;
constexpr uint16_t graphics = 0x3CE;

bool planar_mode() {
    return display.graphics_active && !display.active_8514 && !options.color256 &&
           !display.packed16;
}

// `count` bytes in one block per window (`block` moves one).
template <typename Bytes, typename Block>
uint16_t by_windows(uint16_t offset, Bytes* bytes, uint32_t count, Block block) {
    while (count > 0) {
        uint32_t n = std::min<uint32_t>(count, window_size - offset);
        block(window_address(offset), bytes, n);
        bytes += n;
        count -= n;
        offset = uint16_t(offset + n);
        // The offset wraps to 0 when a block ends exactly at the window's end, so the bank
        // advances even with nothing left, and the returned offset belongs to the selected bank.
        // From FFF0h, 20h bytes go as 10h, a bank step and 10h more, returning 10h.
        if (offset == 0) next_bank();
    }
    return offset;
}

} // namespace

uint16_t select_address(uint32_t address) {
    // The high word is the bank and the low word the offset: 12345h gives bank 1, offset 2345h.
    banks.cur_bank = int16_t(address >> 16);
    set_bank();
    return uint16_t(address);
}

void step_offset(uint16_t& offset) {
    if (++offset == 0) next_bank();
}

uint32_t window_address(uint16_t offset) {
    return pc::linear(banks.window_segment, offset);
}

uint16_t write_window(uint16_t offset, const uint8_t* bytes, uint32_t count) {
    return by_windows(offset, bytes, count, pc::write_block);
}

uint16_t read_window(uint16_t offset, uint8_t* bytes, uint32_t count) {
    return by_windows(offset, bytes, count, pc::read_block);
}

uint16_t skip_window(uint16_t offset, uint32_t count) {
    // Steps one bank at most, so offset + count must stay below two windows.
    if (count > 0 && offset + count >= window_size) next_bank();
    return uint16_t(offset + count);
}

void copy_to_screen(uint32_t address, const uint8_t* source, uint32_t count) {
    uint16_t offset = select_address(address);
    // Handles at most two windows. Unlike write_window, a copy ending exactly at the window's end
    // leaves the bank unadvanced, so select an address again before continuing.
    uint32_t first = std::min<uint32_t>(count, window_size - offset);
    pc::write_block(window_address(offset), source, first);
    if (first == count) return;
    next_bank();
    pc::write_block(window_address(0), source + first, count - first);
}

void copy_from_screen(uint32_t address, uint8_t* destination, uint32_t count) {
    uint16_t offset = select_address(address);
    uint32_t first = std::min<uint32_t>(count, window_size - offset);
    pc::read_block(window_address(offset), destination, first);
    if (first == count) return;
    next_bank();
    pc::read_block(window_address(0), destination + first, count - first);
}

void clear_screen() {
    banks.cur_bank = 0;
    banks.last_bank = 99;
    if (display.active_8514) {
        // Overwrites the start of line_buffer; a row waiting there is lost.
        std::memset(line_buffer, 0, 1024);
        for (uint16_t row = 0; row < 768; ++row)
            ai_put_block(0, row, 1024, 1, far_of(line_buffer));
    } else {
        // 480 rows of 640 bytes are 307200 bytes: four full 65536-byte banks, then 45056 bytes in
        // the fifth.
        uint32_t left = uint32_t(display_state.screen_h) * display_state.line_bytes;
        for (int16_t k = 0; left > 0; ++k) {
            banks.cur_bank = k;
            set_bank();
            uint32_t piece = std::min(left, window_size);
            pc::fill_block(pc::linear(bank_segment(k), 0), 0, piece);
            left -= piece;
        }
    }
    // These numbers no longer name the bank the loop left selected, so select an address before
    // using the window again.
    banks.cur_bank = 99;
    banks.last_bank = 99;
}

void planar_state(uint8_t n) {
    // The registers are rewritten only when the state changes; banks.planar must therefore match
    // what they hold.
    if (!planar_mode() || banks.planar == n) return;
    reg_out(graphics, 0x05, 0x00);
    reg_out(graphics, 0x08, 0xFF);
    reg_out(graphics, 0x04, 0x00);
    reg_out(sequencer, 0x02, 0x0F);
    // Each state leaves the index port on one register, so that later calls write only its data
    // port: bit mask for 1 (with write mode 2), read map select for 2, map mask for 3.
    if (n == 1) {
        reg_out(graphics, 0x05, 0x02);
        pc::outp(graphics, 0x08);
    } else if (n == 2) {
        pc::outp(graphics, 0x04);
    } else if (n == 3) {
        pc::outp(sequencer, 0x02);
    }
    banks.planar = n;
}

void set_map_mask(uint8_t planes) {
    // Needs planar_state(3) first, which leaves the sequencer index on the map mask.
    pc::outp(sequencer + 1, planes);
}

void set_read_map(uint8_t plane) {
    // Needs state 2; set_bit_mask writes the same port and needs state 1, so the state decides
    // which register receives the byte.
    pc::outp(graphics + 1, plane);
}

void set_bit_mask(uint8_t bits) {
    pc::outp(graphics + 1, bits);
}
