// A stand-in PC for the display tests: the machine started from a mode table, the program's
// display state as at start-up, `line_buffer` allocated, and a mode made current the way the
// picture-showing step makes it current (fields of the mode entry copied into the display
// state and the bank state), then switched on through set_mode.
#pragma once

#include "../platform/mode_block_fixture.h"
#include "display/adapter.h"
#include "display/colour_map.h"
#include "display/display_state.h"
#include "display/mode_table.h"
#include "display/picture_info.h"
#include "display/put_line.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/vga/vga.h"
#include "run/reset_program.h"
#include "shell/line_buffer.h"
#include "shell/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace display_fixture {

// `folder`: the host folder the current directory starts in (empty: the host's own).
inline void start(const mode_fixture::mode_block& block, const char* profile = "shipped",
                  const std::string& folder = "") {
    std::memcpy(&mode_block, block.data(), block.size());
    pc::machine_setup setup;
    setup.profile = pc::find_profile(profile);
    setup.mode_block = mode_block_bytes();
    setup.current_folder = folder;
    ASSERT_TRUE(start_program(setup));
}

inline void start_shipped(const char* profile = "shipped") {
    start(mode_fixture::shipped_mode_block(), profile);
}

// The mode entry as the picture-showing step applies it, for a picture of pw x ph pixels.
inline void apply(const mode_entry& e, uint16_t pw, uint16_t ph) {
    static const uint8_t bits[] = {4, 8, 15, 16, 24, 32};
    static const uint8_t bytes[] = {1, 1, 2, 2, 3, 4};
    display_state.kind = e.kind;
    display_state.bits_pp = bits[e.kind];
    display_state.bytes_pp = bytes[e.kind];
    display_state.line_bytes = e.line_bytes;
    display_state.screen_w = e.width;
    display_state.screen_h = e.height;
    display_state.shown_w = std::min(pw, e.width);
    display_state.row_limit =
        e.max_rows ? e.max_rows : uint16_t(uint32_t(banks.mem_units) * 65536 / e.line_bytes);
    display_state.shown_h = display_state.rows_held = std::min(display_state.row_limit, ph);
    display_state.planes = e.planes;
    display_state.dac = e.dac;
    display_state.granularity = e.granularity;
    display_state.mem_units = banks.mem_units;
    display_state.bios_ax = e.bios_ax;
    display_state.bios_bx = e.bios_bx;
    banks.bank_count = banks.mem_units;
    banks.bank_factor = uint8_t(64 / e.granularity);
    display.packed16 = e.colors == 16 && e.planes == 1;
    options.color256 = e.kind != 0;
    picture_info.width = pw;
    picture_info.height = ph;
}

// Applies the entry and switches it on; the first row programs the board.
inline void show(const mode_entry& e, uint16_t pw, uint16_t ph) {
    apply(e, pw, ph);
    ASSERT_EQ(set_mode(e.bios_ax, e.bios_bx, e.bios_cx, e.bios_dx), 0);
    banks.cur_bank = 0;
    banks.last_bank = 99;
}

// The first entry of a list with this size (and colour count, 0: any).
inline const mode_entry* find_entry(const mode_entry* list, uint16_t w, uint16_t h,
                                    uint16_t colors) {
    for (size_t i = 0; i < mode_list_slots && list[i].width; ++i)
        if (list[i].width == w && list[i].height == h && list[i].colors == colors) return &list[i];
    return nullptr;
}

// The shipped lists with a packed 16-colour 800 x 600 mode (BIOS mode 25h) added as
// modes16[4].
inline mode_fixture::mode_block packed_block() {
    mode_fixture::mode_lists lists = mode_fixture::shipped_modes();
    lists.modes16.push_back({0, 1, 0x0025, 0, 800, 600, 16, 400, 0, 1, 0});
    return mode_fixture::build_mode_block("Tseng packed", "TS4000", 16, lists);
}

inline const pc::zeroed_bytes& vram() {
    return pc::vga::card().vram;
}

// The colour of pixel (x, y) of a planar screen, from its bit in the four planes.
inline uint8_t planar_pixel(uint16_t x, uint16_t y) {
    uint32_t address = uint32_t(y) * display_state.line_bytes + x / 8;
    uint8_t v = 0;
    for (int p = 0; p < 4; ++p)
        if (pc::vga::plane_byte(address, p) & (0x80 >> (x & 7))) v = uint8_t(v | 1 << p);
    return v;
}

inline void fill_row(uint16_t count, uint8_t (*value)(uint16_t)) {
    for (uint16_t i = 0; i < count; ++i)
        line_buffer[i] = value(i);
}

} // namespace display_fixture
