// The GIF writer: the picture on the screen as a GIF87a file of one image, its lines read back
// along the rows or down the columns so that it can also be written mirrored, upside down or
// turned a quarter either way, and its rows in the plain or the interlaced order.

#include "display/screen_read.h"
#include "writers/writers.h"

#include "display/display_state.h"
#include "display/palette.h"
#include "display/picture_info.h"
#include "display/row_bytes.h"
#include "display/screen_palette.h"
#include "readers/gif_records.h"
#include "shell/dos_calls.h"
#include "shell/line_buffer.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "shell/work.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t gif_work_limit = 10010;
constexpr uint8_t bell = 0x07;
constexpr uint8_t colour_resolution = 0x70; // 8 bits per colour component

// One line of the output: where it is read on the screen and whether it is turned round.
struct line_source {
    uint16_t x;
    uint16_t y;
    int16_t direction;
    bool reversed;
};

struct gif_layout {
    shown_area area;
    uint16_t width; // of the output
    uint16_t height;
    int16_t order;
    uint8_t bits;
    uint8_t mask;
    bool table; // the file carries a colour table
    bool interlaced;
};

// Output row r of the order.
line_source line_of(const gif_layout& g, uint16_t r) {
    const shown_area& a = g.area;
    switch (g.order) {
    case order_ccw: return {uint16_t(a.left + a.width - 1 - r), a.top, along_column, false};
    case order_cw: return {uint16_t(a.left + r), a.top, along_column, true};
    case order_upside_down: return {a.left, uint16_t(a.top + a.rows - 1 - r), along_row, false};
    case order_mirror: return {a.left, uint16_t(a.top + r), along_row, true};
    default: return {a.left, uint16_t(a.top + r), along_row, false};
    }
}

// The colours of the file: 256 in the 256-colour modes, 16 otherwise, fewer when the picture
// has fewer; bits is the least that holds them (at least 1).
void choose_depth(gif_layout& g) {
    uint16_t n = options.color256 ? 256 : 16;
    if (picture_info.colours != 0 && picture_info.colours < n) n = picture_info.colours;
    g.bits = 1;
    while ((1u << g.bits) < n)
        ++g.bits;
    g.mask = uint8_t((1u << g.bits) - 1);
    g.table = n > 2;
}

int16_t put_bytes(const void* bytes, uint16_t count) {
    return put_output(bytes, count, save.work_size);
}

// The logical screen descriptor, the colour table of the colours on the screen, and the image
// descriptor behind its separator, with the minimum code size.
int16_t write_head(const gif_layout& g) {
    gif_screen_record screen{{'G', 'I', 'F'}, {'8', '7', 'a'}, {}, {}, 0, 0, 0};
    put_le16(screen.width, g.width);
    put_le16(screen.height, g.height);
    if (g.table) screen.flags = uint8_t(gif_colour_table + colour_resolution + g.bits - 1);
    if (put_bytes(&screen, sizeof screen) < 0) return result_file_error;
    if (g.table) {
        uint8_t colours[palette_bytes];
        screen_colours(colours);
        if (put_bytes(colours, uint16_t(3u << g.bits)) < 0) return result_file_error;
    }
    gif_image_record image{};
    put_le16(image.width, g.width);
    put_le16(image.height, g.height);
    image.flags = uint8_t(g.bits - 1 + (g.interlaced ? gif_interlaced : 0));
    const uint8_t separator = gif_image_separator;
    const uint8_t code_size = std::max<uint8_t>(g.bits, 2);
    if (put_bytes(&separator, 1) < 0 || put_bytes(&image, sizeof image) < 0)
        return result_file_error;
    return put_bytes(&code_size, 1);
}

int16_t encode_row(const gif_layout& g, uint16_t r) {
    line_source s = line_of(g, r);
    uint16_t count = std::min<uint16_t>(g.width, line_buffer_size);
    read_screen_line(s.y, s.x, s.direction, count, line_buffer, 4);
    if (s.reversed) std::reverse(line_buffer, line_buffer + count);
    // The mask eight pixels at a time (a byte's mask does not reach into its neighbours).
    const uint64_t mask = row_bytes::eight_of(g.mask);
    uint16_t i = 0;
    for (; i + 8 <= count; i = uint16_t(i + 8)) {
        uint64_t eight;
        std::memcpy(&eight, line_buffer + i, sizeof eight);
        eight &= mask;
        std::memcpy(line_buffer + i, &eight, sizeof eight);
    }
    for (; i < count; ++i)
        line_buffer[i] = uint8_t(line_buffer[i] & g.mask);
    return lzw_pixels(line_buffer, count);
}

// The rows in the plain order, or in the four passes of the interlaced one.
int16_t encode_rows(const gif_layout& g) {
    bool interlaced = g.interlaced;
    static constexpr uint16_t starts[] = {0, 4, 2, 1};
    static constexpr uint16_t steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
        for (uint32_t r = interlaced ? starts[pass] : 0; r < g.height;
             r += interlaced ? steps[pass] : 1)
            if (encode_row(g, uint16_t(r)) < 0) return result_file_error;
    return 0;
}

int16_t write_file_body(const gif_layout& g, uint8_t* tables) {
    if (write_head(g) < 0) return result_file_error;
    if (lzw_start(tables, std::max<uint8_t>(g.bits, 2)) < 0) return result_file_error;
    if (encode_rows(g) < 0 || lzw_finish() < 0) return result_file_error;
    const uint8_t end[] = {0, gif_trailer};
    if (put_bytes(end, sizeof end) < 0) return result_file_error;
    return flush_output();
}

// The save from the name dialog on.
int16_t save_gif(char* name, uint8_t* tables, int16_t interlace, int16_t order) {
    int16_t result = begin_save(name, "GIF", gif_work_limit);
    if (result != 0) return result;
    packing_notice("GIF");

    gif_layout g{};
    g.area = picture_area();
    g.order = order;
    bool turned = order == order_ccw || order == order_cw;
    g.width = turned ? g.area.rows : g.area.width;
    g.height = turned ? g.area.width : g.area.rows;
    choose_depth(g);
    if (display.packed16 && order != order_plain && order != order_upside_down) {
        dos_put_char(char(bell));
        return result_not_supported;
    }
    g.interlaced = interlace && order == order_plain;
    result = create_output(name);
    if (result != 0) return result;
    return write_file_body(g, tables);
}

} // namespace

int16_t write_gif(char* name, int16_t interlace, int16_t order) {
    if (refuse_direct_colours(name)) return 0;
    auto* tables = static_cast<uint8_t*>(get_memory(lzw_table_bytes));
    if (!tables) return result_no_memory;
    int16_t result = save_gif(name, tables, interlace, order);
    report_save(result, name);
    free_memory(tables);
    return 0;
}
