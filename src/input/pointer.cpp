// The pointer the program draws itself: a highlighted character cell on text screens, a 16 x 8
// arrow on graphics screens with the bytes under it kept in the save-under block.  The arrow is
// written straight into video memory through the 64 KB window, in the three layouts of the
// 16-colour, 256-colour and hi-colour modes: linear (bytes per pixel copies of a colour byte),
// packed (two pixels per byte, the left one in the low four bits, as the scan-line output
// writes them) and planar (write mode 2 through the bit mask register).

#include "display/video_window.h"
#include "input/mouse.h"

#include "display/display_state.h"
#include "display/put_line.h"
#include "platform/memory.h"
#include "shell/options.h"

#include <algorithm>

namespace {

constexpr uint16_t text_segment = 0xB800;
constexpr uint16_t text_columns = 80;
constexpr uint16_t text_rows = 25;
constexpr uint8_t highlight = 0x7F;

// The arrow: 0 transparent, 1 outline (the darkest colour), 2 fill (the brightest); the hot
// spot is the top-left pixel.
constexpr uint16_t arrow_rows = 16;
constexpr uint16_t arrow_columns = 8;
constexpr char arrow[arrow_rows][arrow_columns + 1] = {
    "10000000", "11000000", "12100000", "12210000", "12221000", "12222100", "12222210", "12221111",
    "12121000", "11012100", "10012100", "00001210", "00001210", "00000121", "00000121", "00000010",
};

// Planar modes save two bytes of each of the four planes per row.
constexpr uint16_t planar_row_bytes = 2;
constexpr uint8_t plane_count = 4;

enum class layout { linear, packed, planar };

layout screen_layout() {
    if (options.color256) return layout::linear;
    if (display.packed16) return layout::packed;
    return layout::planar;
}

// ---- Text screens ------------------------------------------------------------------------------

// The attribute byte of the cell under (x, y) in the colour text memory is exclusive-ORed with
// 7Fh: the same operation highlights and restores.
void toggle_cell(uint16_t x, uint16_t y) {
    uint16_t column = uint16_t(x / 8), row = uint16_t(y / 16);
    if (column >= text_columns || row >= text_rows) return;
    uint32_t attribute = pc::linear(text_segment, uint16_t((row * text_columns + column) * 2 + 1));
    pc::poke8(attribute, uint8_t(pc::peek8(attribute) ^ highlight));
}

// Function 04h: the driver's pointer goes back to the cell the text pointer is on.
void driver_to_text_pointer() {
    pc::regs r;
    r.ax = 0x0004;
    r.cx = mouse.text_x;
    r.dx = mouse.text_y;
    pc::int86(0x33, r);
}

void text_pointer(uint16_t x, uint16_t y) {
    if (mouse.first_draw) {
        // Shown, and now drawn for the first time: at the cell it was on.  A hide before the
        // first movement finds nothing drawn.
        if (mouse.hide_request) return;
        driver_to_text_pointer();
        toggle_cell(mouse.text_x, mouse.text_y);
        return;
    }
    toggle_cell(mouse.text_x, mouse.text_y);
    if (mouse.hide_request) return;
    toggle_cell(x, y);
    mouse.text_x = x;
    mouse.text_y = y;
}

// ---- Video memory through the bank window ------------------------------------------------------

// The window address of a video address, its bank selected (set_bank programs the board only
// when the bank changes).
uint32_t window_byte(uint32_t address) {
    banks.cur_bank = int16_t(address >> 16);
    set_bank();
    return pc::linear(banks.window_segment, uint16_t(address));
}

uint8_t video_read(uint32_t address) {
    return pc::peek8(window_byte(address));
}

void video_write(uint32_t address, uint8_t value) {
    pc::poke8(window_byte(address), value);
}

// What part of the screen the arrow at (x, y) covers: rows and pixels clipped at the bottom
// and right edges, and each row's first byte address and byte count in the layout.
struct arrow_area {
    uint16_t rows = 0;
    uint16_t pixels = 0;
    uint32_t first = 0; // byte address of the hot spot
    uint16_t row_bytes = 0;
};

arrow_area area_at(uint16_t x, uint16_t y, layout kind) {
    arrow_area a;
    if (x >= display_state.screen_w || y >= display_state.screen_h) return a;
    a.rows = std::min<uint16_t>(arrow_rows, uint16_t(display_state.screen_h - y));
    a.pixels = std::min<uint16_t>(arrow_columns, uint16_t(display_state.screen_w - x));
    uint32_t line = uint32_t(y) * display_state.line_bytes;
    uint16_t last = uint16_t(x + a.pixels - 1);
    switch (kind) {
    case layout::linear:
        a.first = line + uint32_t(x) * pixel_bytes();
        a.row_bytes = uint16_t(a.pixels * pixel_bytes());
        break;
    case layout::packed:
        a.first = line + x / 2;
        a.row_bytes = uint16_t(last / 2 - x / 2 + 1);
        break;
    case layout::planar:
        a.first = line + x / 8;
        a.row_bytes = uint16_t(last / 8 - x / 8 + 1);
        break;
    }
    return a;
}

uint32_t row_address(const arrow_area& a, uint16_t row) {
    return a.first + uint32_t(row) * display_state.line_bytes;
}

// The save-under block: for each of the 16 rows 8 x bytes per pixel bytes (linear and packed),
// or 2 bytes of each of the four planes (planar).
uint8_t* saved_row(uint16_t row, layout kind) {
    uint16_t stride = kind == layout::planar ? uint16_t(planar_row_bytes * plane_count)
                                             : uint16_t(arrow_columns * pixel_bytes());
    return mouse.save_under + size_t(row) * stride;
}

void save_area(const arrow_area& a, layout kind) {
    if (kind == layout::planar) planar_state(2);
    for (uint16_t row = 0; row < a.rows; ++row) {
        uint8_t* out = saved_row(row, kind);
        uint32_t address = row_address(a, row);
        if (kind != layout::planar) {
            for (uint16_t i = 0; i < a.row_bytes; ++i)
                out[i] = video_read(address + i);
            continue;
        }
        for (uint8_t plane = 0; plane < plane_count; ++plane) {
            set_read_map(plane);
            for (uint16_t i = 0; i < a.row_bytes; ++i)
                out[plane * planar_row_bytes + i] = video_read(address + i);
        }
    }
}

void restore_area(const arrow_area& a, layout kind) {
    if (kind == layout::planar) planar_state(3);
    for (uint16_t row = 0; row < a.rows; ++row) {
        const uint8_t* in = saved_row(row, kind);
        uint32_t address = row_address(a, row);
        if (kind != layout::planar) {
            for (uint16_t i = 0; i < a.row_bytes; ++i)
                video_write(address + i, in[i]);
            continue;
        }
        for (uint8_t plane = 0; plane < plane_count; ++plane) {
            set_map_mask(uint8_t(1 << plane));
            for (uint16_t i = 0; i < a.row_bytes; ++i)
                video_write(address + i, in[plane * planar_row_bytes + i]);
        }
    }
}

uint8_t shape_colour(char pixel) {
    return pixel == '1' ? display.text_dark : display.text_bright;
}

void draw_arrow(const arrow_area& a, uint16_t x, layout kind) {
    if (kind == layout::planar) planar_state(1);
    uint16_t b = pixel_bytes();
    for (uint16_t row = 0; row < a.rows; ++row) {
        uint32_t address = row_address(a, row);
        for (uint16_t i = 0; i < a.pixels; ++i) {
            char pixel = arrow[row][i];
            if (pixel == '0') continue;
            uint8_t colour = shape_colour(pixel);
            uint16_t px = uint16_t(x + i);
            switch (kind) {
            case layout::linear:
                for (uint16_t k = 0; k < b; ++k)
                    video_write(address + uint32_t(i) * b + k, colour);
                break;
            case layout::packed: {
                uint32_t at = address + (px / 2 - x / 2);
                uint8_t old = video_read(at);
                video_write(at, px & 1 ? uint8_t((old & 0x0F) | colour << 4)
                                       : uint8_t((old & 0xF0) | (colour & 0x0F)));
                break;
            }
            case layout::planar: {
                uint32_t at = address + (px / 8 - x / 8);
                set_bit_mask(uint8_t(0x80 >> (px & 7)));
                video_read(at); // loads the latches
                video_write(at, colour);
                break;
            }
            }
        }
    }
}

// The scan-line output's bank and planar state, kept across the handler, which may run between
// any two of its writes.  A picture frame in memory is set aside: the arrow goes to the screen.
struct output_state {
    int16_t cur_bank;
    int16_t frame_mode;
    uint16_t window_segment;
    uint8_t planar;
};

output_state hold_output() {
    output_state s{banks.cur_bank, banks.frame_mode, banks.window_segment, banks.planar};
    banks.frame_mode = 0;
    return s;
}

void give_back_output(const output_state& s) {
    planar_state(s.planar);
    banks.cur_bank = s.cur_bank;
    set_bank();
    banks.frame_mode = s.frame_mode;
    banks.window_segment = s.window_segment;
}

void graphics_pointer(uint16_t x, uint16_t y) {
    if (display.active_8514 || !mouse.save_under) return;
    layout kind = screen_layout();
    output_state held = hold_output();
    if (!mouse.first_draw) restore_area(area_at(mouse.graphics_x, mouse.graphics_y, kind), kind);
    if (!mouse.hide_request) {
        arrow_area a = area_at(x, y, kind);
        save_area(a, kind);
        draw_arrow(a, x, kind);
        mouse.graphics_x = x;
        mouse.graphics_y = y;
    }
    give_back_output(held);
}

} // namespace

void pointer_handler(uint16_t x, uint16_t y) {
    if (!display.mouse_present || !mouse.pointer_visible) return;
    if (display.graphics_active)
        graphics_pointer(x, y);
    else
        text_pointer(x, y);
    mouse.hide_request = 0;
    mouse.first_draw = 0;
}
