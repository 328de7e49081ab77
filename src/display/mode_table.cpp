// The shipped mode table (a Tseng ET-4000 board with a HiColor DAC) and the chipset list.
#include "display/mode_table.h"

#include <cstring>

namespace {

// A mode of the shipped board: no CX/DX, 64 KB banks, window A only, no VESA information.
constexpr mode_entry tseng_mode(uint8_t kind, uint8_t dac, uint16_t ax, uint16_t bx, uint16_t width,
                                uint16_t height, uint16_t colors, uint16_t line_bytes,
                                uint16_t max_rows, uint8_t planes, uint8_t mem_banks) {
    return {.kind = kind,
            .dac = dac,
            .bios_ax = ax,
            .bios_bx = bx,
            .bios_cx = 0,
            .bios_dx = 0,
            .width = width,
            .height = height,
            .colors = colors,
            .line_bytes = line_bytes,
            .max_rows = max_rows,
            .granularity = 64,
            .planes = planes,
            .mem_banks = mem_banks,
            .win_a = 1,
            .win_b = 0,
            .ext_info = 0};
}

} // namespace

// Initialised at compile time, so the program file's data holds the block as it stands here,
// marker first, where the configurator finds and rewrites it; kept even where no code refers to it.
[[gnu::used]] constinit mode_block_record mode_block = {
    "Mode Structures",
    "Tseng ET-4000 Hi Color",
    "TS4000",
    16,
    {
        tseng_mode(1, 1, 0x0013, 0, 320, 200, 256, 320, 0, 1, 0),
        tseng_mode(1, 1, 0x002D, 0, 640, 350, 256, 640, 0, 1, 0),
        tseng_mode(1, 1, 0x002F, 0, 640, 400, 256, 640, 0, 1, 0),
        tseng_mode(1, 1, 0x002E, 0, 640, 480, 256, 640, 0, 1, 0),
        tseng_mode(1, 1, 0x0030, 0, 800, 600, 256, 800, 0, 1, 0),
        tseng_mode(1, 1, 0x0038, 0, 1024, 768, 256, 1024, 0, 1, 0),
    },
    {
        tseng_mode(0, 0, 0x0010, 0, 640, 350, 16, 80, 819, 4, 1),
        tseng_mode(0, 1, 0x0012, 0, 640, 480, 16, 80, 819, 4, 1),
        tseng_mode(0, 1, 0x0029, 0, 800, 600, 16, 100, 0, 4, 1),
        tseng_mode(0, 1, 0x0037, 0, 1024, 768, 16, 128, 0, 4, 0),
    },
    {
        // The HiColor BIOS call: AX = 10F0h, BL = mode number.
        tseng_mode(2, 1, 0x10F0, 0x002D, 640, 350, 0, 1280, 819, 1, 0),
        tseng_mode(2, 1, 0x10F0, 0x002F, 640, 400, 0, 1280, 819, 1, 0),
        tseng_mode(2, 1, 0x10F0, 0x002E, 640, 480, 0, 1280, 819, 1, 0),
        tseng_mode(2, 1, 0x10F0, 0x0030, 800, 600, 0, 1600, 655, 1, 0),
    },
    0,
    0x1E, // yellow on blue
    0,
};

namespace {

// The table as loaded, copied at start-up (a copy made at run time, so the program file still
// holds the marker only once).
const mode_block_record loaded_block = mode_block;

} // namespace

std::span<const uint8_t> mode_block_bytes() {
    return {reinterpret_cast<const uint8_t*>(&mode_block), sizeof mode_block};
}

void reset_mode_block() {
    mode_block = loaded_block;
}

int chipset_index(const char* text) {
    for (int i = 0; i < chipset_count; ++i)
        if (std::strncmp(text, chipset_names[i], chipset_size) == 0) return i;
    return 0;
}
