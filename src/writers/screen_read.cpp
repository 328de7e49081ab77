// The picture on the screen read back for the writers: lines of pixels along a row or down a
// column (the GIF and CUT writers), and the row source over the screen that the row dispatcher
// fetches from (the writers that take whole rows).  Reads go to the screen itself, through the
// 8514/A's block reads, the planes one at a time through the read map select, or the bytes of
// packed and linear memory through the bank window.

#include "writers/writers.h"

#include "display/adapter.h"
#include "display/display_state.h"
#include "display/palette.h"
#include "display/picture_info.h"
#include "display/put_line.h"
#include "platform/ports.h"
#include "shell/dos_calls.h"
#include "shell/line_buffer.h"
#include "shell/options.h"
#include "truecolour/convert.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint16_t graphics_data = 0x3CF;

// The left edge of the screen rows the row source delivers.
uint16_t source_left = 0;

bool planar_screen() {
    return !display.active_8514 && !options.color256 && !display.packed16;
}

uint32_t line_address(uint32_t y) {
    return y * display_state.line_bytes;
}

// Reads go to the screen, also while the picture being shown goes to a picture frame.
struct from_screen {
    int16_t frame_mode = banks.frame_mode;
    from_screen() { banks.frame_mode = 0; }
    ~from_screen() { banks.frame_mode = frame_mode; }
    from_screen(const from_screen&) = delete;
    from_screen& operator=(const from_screen&) = delete;
};

// Bit p of each destination pixel from plane p, for planes 0 .. planes - 1.
void read_planar(uint16_t y, uint16_t x, int16_t direction, uint16_t count, uint8_t* destination,
                 uint8_t planes) {
    std::memset(destination, 0, count);
    planar_state(2); // the mode register at 0, reads through the read map select
    uint32_t first = (uint32_t(x) % 8 + count + 7) / 8;
    std::vector<uint8_t> bytes(direction == along_row ? first : 1);
    for (uint8_t p = 0; p < planes && p < 4; ++p) {
        pc::outp(graphics_data, p);
        uint8_t bit = uint8_t(1 << p);
        if (direction == along_row) {
            copy_from_screen(line_address(y) + x / 8, bytes.data(), first);
            for (uint16_t i = 0; i < count; ++i) {
                uint32_t at = uint32_t(x % 8) + i;
                if (bytes[at / 8] & (0x80 >> (at % 8))) destination[i] |= bit;
            }
            continue;
        }
        uint8_t mask = uint8_t(0x80 >> (x % 8));
        for (uint16_t i = 0; i < count; ++i) {
            copy_from_screen(line_address(uint32_t(y) + i) + x / 8, bytes.data(), 1);
            if (bytes[0] & mask) destination[i] |= bit;
        }
    }
    banks.planar_pending = 1;
}

// Two pixels a byte, the left one in the low four bits, as the scan-line output stores them.
void read_packed(uint16_t y, uint16_t x, int16_t direction, uint16_t count, uint8_t* destination) {
    if (direction == along_row) {
        uint32_t bytes = (uint32_t(x) + count + 1) / 2 - x / 2;
        std::vector<uint8_t> row(bytes);
        copy_from_screen(line_address(y) + x / 2, row.data(), bytes);
        for (uint16_t i = 0; i < count; ++i) {
            uint32_t pixel = uint32_t(x) + i;
            uint8_t pair = row[pixel / 2 - x / 2];
            destination[i] = pixel & 1 ? uint8_t(pair >> 4) : uint8_t(pair & 0x0F);
        }
        return;
    }
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t pair = 0;
        copy_from_screen(line_address(uint32_t(y) + i) + x / 2, &pair, 1);
        destination[i] = x & 1 ? uint8_t(pair >> 4) : uint8_t(pair & 0x0F);
    }
}

void read_linear(uint16_t y, uint16_t x, int16_t direction, uint16_t count, uint8_t* destination) {
    uint16_t b = pixel_bytes();
    uint32_t at = line_address(y) + uint32_t(x) * b;
    if (direction == along_row) {
        copy_from_screen(at, destination, uint32_t(count) * b);
        return;
    }
    for (uint16_t i = 0; i < count; ++i, at += display_state.line_bytes)
        copy_from_screen(at, destination + uint32_t(i) * b, b);
}

// The row fetch of the screen source: row `current_row` into the row buffer, then one row on
// in the direction of `row_step`.  The bytes of the row.
int16_t fetch_screen_row(source_desc_record& source) {
    from_screen screen;
    uint16_t y = source.current_row;
    source.current_row = uint16_t(source.current_row + (source.row_step < 0 ? -1 : 1));
    uint8_t* row = source.row_buffer;
    if (display.active_8514 || options.color256) {
        read_screen_line(y, source_left, along_row, source.width, row, 0);
        return int16_t(source.row_bytes);
    }
    uint16_t plane_bytes = source.row_bytes;
    if (display.packed16) {
        std::vector<uint8_t> pixels(source.width);
        read_screen_line(y, source_left, along_row, source.width, pixels.data(), 0);
        bytes_to_planes(pixels.data(), row, source.width, 4);
    } else {
        planar_state(2);
        for (uint8_t p = 0; p < 4; ++p) {
            pc::outp(graphics_data, p);
            copy_from_screen(line_address(y) + source_left / 8, row + p * plane_bytes, plane_bytes);
        }
        banks.planar_pending = 1;
    }
    return int16_t(plane_bytes * 4);
}

// The mode takes the colours of its indexes from the EGA palette registers alone.
bool ega_colours() {
    return !display_state.dac && !display.active_8514;
}

// The pixels of a 16-colour row, one byte each.
std::vector<uint8_t> sixteen_pixels;

} // namespace

uint16_t video_rows() {
    if (display.active_8514) return display_state.screen_h;
    return std::max(display_state.screen_h, display_state.row_limit);
}

shown_area picture_area() {
    shown_area a{};
    a.left = uint16_t(std::clamp<int32_t>(display_state.left, 0, display_state.screen_w));
    a.top = uint16_t(std::clamp<int32_t>(display_state.top, 0, video_rows()));
    a.width = std::min<uint16_t>(display_state.shown_w, uint16_t(display_state.screen_w - a.left));
    a.rows = std::min<uint16_t>(display_state.rows_held, uint16_t(video_rows() - a.top));
    return a;
}

void read_screen_line(uint16_t y, uint16_t x, int16_t direction, uint16_t count,
                      uint8_t* destination, uint8_t planes) {
    if (count == 0) return;
    from_screen screen;
    if (display.active_8514) {
        bool row = direction == along_row;
        ai_get_block(x, y, row ? count : 1, row ? 1 : count, far_of(destination));
    } else if (planar_screen()) {
        read_planar(y, x, direction, count, destination, planes);
    } else if (display.packed16) {
        read_packed(y, x, direction, count, destination);
    } else {
        read_linear(y, x, direction, count, destination);
    }
}

void screen_source() {
    screen_source_over(picture_area());
}

void screen_source_over(const shown_area& a) {
    source_desc_record& s = picture_info.source_desc;
    s = source_desc_record{};
    uint16_t width = a.width;
    source_left = a.left;
    bool sixteen = !display.active_8514 && !options.color256;
    if (sixteen) {
        // Whole bytes of every plane: the left edge down to a multiple of 8, the width up.
        source_left = uint16_t(a.left & ~7);
        width = uint16_t((width + (a.left - source_left) + 7) & ~7);
    }
    s.source_kind = source_screen;
    s.height = s.rows_left = a.rows;
    s.current_row = a.top;
    s.row_step = 1;
    s.width = s.row_pixels = width;
    s.row_buffer = line_buffer;
    s.bytes_pp = uint8_t(pixel_bytes());
    s.row_bytes = sixteen ? uint16_t(width / 8) : uint16_t(width * s.bytes_pp);
    s.pixels_per_byte = sixteen ? (display.packed16 ? 2 : 8) : 1;
    s.planes = display_state.planes;
    s.bits = display_state.bits_pp;
    s.depth = display_state.bits_pp;
    s.source_class = s.display_class = display_state.kind;
    s.rgb_order = display_state.rgb_order;
    s.first_call = 1;
    register_row_fetch(source_screen, fetch_screen_row);
}

int16_t screen_row(int16_t target, int16_t order) {
    source_desc_record& s = picture_info.source_desc;
    int16_t fetched = fetch_row(s);
    if (fetched < 0) return fetched;
    uint16_t width = s.width;
    int16_t source = display_state.kind;
    if (s.pixels_per_byte != 1) {
        sixteen_pixels.resize(width);
        planes_to_bytes(line_buffer, sixteen_pixels.data(), uint16_t(width / 8), 4);
        std::memcpy(line_buffer, sixteen_pixels.data(), width);
        source = class_index16;
    }
    if (target == class_index16 || target == class_index256)
        return int16_t(uint32_t(width) * s.bytes_pp);
    bool indexes = source == class_index16 || source == class_index256;
    uint8_t held[48];
    if (indexes && ega_colours()) {
        std::memcpy(held, working_palette, sizeof held);
        ega_rgb(working_palette);
    }
    uint16_t bytes = convert_row(line_buffer, target, source, width,
                                 display_state.rgb_order ? red_first : blue_first, order);
    if (indexes && ega_colours()) std::memcpy(working_palette, held, sizeof held);
    return int16_t(bytes);
}
