// The program's 871-byte mode table, built byte by byte for tests: the table that ships in the
// viewer (the Tseng ET-4000 HiColor board) and tables for any other chipset and mode lists.
//
// Layout: marker "Mode Structures\0" (16), description (50), chipset (20), video memory in
// 64 KB units (word), three lists of ten 26-byte mode entries (256-colour, 16-colour,
// hi-colour), a reserved byte, the menu attribute, a reserved byte.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace mode_fixture {

constexpr size_t block_size = 871;
constexpr size_t entry_size = 26;
constexpr size_t list_slots = 10;
constexpr size_t description_at = 16;
constexpr size_t chipset_at = 66;
constexpr size_t video_mem_at = 86;
constexpr size_t modes256_at = 88;
constexpr size_t modes16_at = 348;
constexpr size_t modes_hi_at = 608;
constexpr size_t menu_attr_at = 869;

using mode_block = std::array<uint8_t, block_size>;

// One mode entry, in the column order of the board's mode lists; the fields the lists leave
// out have the configurator's defaults.
struct mode_row {
    uint8_t kind = 0;
    uint8_t dac = 0;
    uint16_t bios_ax = 0;
    uint16_t bios_bx = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t colors = 0;
    uint16_t line_bytes = 0;
    uint16_t max_rows = 0;
    uint8_t planes = 1;
    uint8_t mem_banks = 0;
    uint16_t bios_cx = 0;
    uint16_t bios_dx = 0;
    uint8_t granularity = 64;
    uint8_t win_a = 1;
    uint8_t win_b = 0;
    uint8_t ext_info = 0;
};

struct mode_lists {
    std::vector<mode_row> modes256;
    std::vector<mode_row> modes16;
    std::vector<mode_row> modes_hi;
};

inline void put_word(mode_block& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

inline void put_text(mode_block& b, size_t at, size_t size, std::string_view text) {
    std::memcpy(&b[at], text.data(), std::min(text.size(), size - 1));
}

inline void put_entry(mode_block& b, size_t at, const mode_row& m) {
    b[at + 0] = m.kind;
    b[at + 1] = m.dac;
    put_word(b, at + 2, m.bios_ax);
    put_word(b, at + 4, m.bios_bx);
    put_word(b, at + 6, m.bios_cx);
    put_word(b, at + 8, m.bios_dx);
    put_word(b, at + 10, m.width);
    put_word(b, at + 12, m.height);
    put_word(b, at + 14, m.colors);
    put_word(b, at + 16, m.line_bytes);
    put_word(b, at + 18, m.max_rows);
    b[at + 20] = m.granularity;
    b[at + 21] = m.planes;
    b[at + 22] = m.mem_banks;
    b[at + 23] = m.win_a;
    b[at + 24] = m.win_b;
    b[at + 25] = m.ext_info;
}

inline void put_list(mode_block& b, size_t at, const std::vector<mode_row>& list) {
    for (size_t slot = 0; slot < list.size() && slot < list_slots; ++slot)
        put_entry(b, at + slot * entry_size, list[slot]);
}

// A table for any board: unused slots and the bytes after each text stay zero.
inline mode_block build_mode_block(std::string_view description, std::string_view chipset,
                                   uint16_t video_mem, const mode_lists& lists,
                                   uint8_t menu_attr = 0x1E) {
    mode_block b{};
    put_text(b, 0, 16, "Mode Structures");
    put_text(b, description_at, 50, description);
    put_text(b, chipset_at, 20, chipset);
    put_word(b, video_mem_at, video_mem);
    put_list(b, modes256_at, lists.modes256);
    put_list(b, modes16_at, lists.modes16);
    put_list(b, modes_hi_at, lists.modes_hi);
    b[menu_attr_at] = menu_attr;
    return b;
}

// The mode lists of the shipped Tseng ET-4000 HiColor board.
inline const mode_lists& shipped_modes() {
    // kind, dac, AX, BX, width, height, colors, line bytes, max rows, planes, memory banks
    static const mode_lists lists{
        {
            {1, 1, 0x0013, 0, 320, 200, 256, 320, 0, 1, 0},
            {1, 1, 0x002D, 0, 640, 350, 256, 640, 0, 1, 0},
            {1, 1, 0x002F, 0, 640, 400, 256, 640, 0, 1, 0},
            {1, 1, 0x002E, 0, 640, 480, 256, 640, 0, 1, 0},
            {1, 1, 0x0030, 0, 800, 600, 256, 800, 0, 1, 0},
            {1, 1, 0x0038, 0, 1024, 768, 256, 1024, 0, 1, 0},
        },
        {
            {0, 0, 0x0010, 0, 640, 350, 16, 80, 819, 4, 1},
            {0, 1, 0x0012, 0, 640, 480, 16, 80, 819, 4, 1},
            {0, 1, 0x0029, 0, 800, 600, 16, 100, 0, 4, 1},
            {0, 1, 0x0037, 0, 1024, 768, 16, 128, 0, 4, 0},
        },
        {
            {2, 1, 0x10F0, 0x002D, 640, 350, 0, 1280, 819, 1, 0},
            {2, 1, 0x10F0, 0x002F, 640, 400, 0, 1280, 819, 1, 0},
            {2, 1, 0x10F0, 0x002E, 640, 480, 0, 1280, 819, 1, 0},
            {2, 1, 0x10F0, 0x0030, 800, 600, 0, 1600, 655, 1, 0},
        },
    };
    return lists;
}

inline mode_block shipped_mode_block() {
    return build_mode_block("Tseng ET-4000 Hi Color", "TS4000", 16, shipped_modes());
}

} // namespace mode_fixture
