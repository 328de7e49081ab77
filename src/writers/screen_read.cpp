// The picture on the screen for the writers: the part of the screen it occupies, and the row
// source over the screen that the row dispatcher fetches from (the writers that take whole rows),
// its rows read back through display/screen_read.h.

#include "writers/writers.h"

#include "display/adapter.h"
#include "display/display_state.h"
#include "display/palette.h"
#include "display/picture_info.h"
#include "display/put_line.h"
#include "display/screen_read.h"
#include "platform/ports.h"
#include "shell/dos_calls.h"
#include "shell/line_buffer.h"
#include "shell/options.h"
#include "truecolour/convert.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The left edge of the screen rows the row source delivers.
uint16_t source_left = 0;

// The row fetch of the screen source: row `current_row` into the row buffer, then one row on
// in the direction of `row_step`.  The bytes of the row.
int16_t fetch_screen_row(source_desc_record& source) {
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
        read_screen_planes(y, uint16_t(source_left / 8), plane_bytes, row);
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

int16_t next_screen_row(int16_t target, int16_t order) {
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
