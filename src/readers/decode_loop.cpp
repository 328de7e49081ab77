#include "readers/decode_loop.h"

#include "display/display_state.h"
#include "display/picture_info.h"
#include "display/put_line.h"
#include "input/get_key.h"
#include "readers/input.h"
#include "readers/row_sink.h"
#include "shell/line_buffer.h"
#include "truecolour/convert.h"
#include "truecolour/palette_map.h"
#include "truecolour/quantize.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t colour_mode_quantized = 3;

// Pixels `first` to `end` of the fetched row, converted to the display's class and moved to the
// start of the row buffer, put at the current row; the poll's result when `poll` is set.  A row
// wider than the row buffer holds in the file's form is cut where the buffer ends: the pixels
// past it are not drawn, scaled or not.
int16_t put_fetched(uint16_t first, uint16_t end, bool poll) {
    source_desc_record& s = picture_info.source_desc;
    size_t size = std::max<uint8_t>(s.bytes_pp, 1);
    end = uint16_t(std::min<uint32_t>({end, s.width, uint32_t(line_room / size)}));
    if (first >= end) return poll ? get_key(key_poll) : 0;
    auto count = uint16_t(end - first);
    bool quantized = s.colour_mode == colour_mode_quantized;
    // The fetched row's own form: a quantized row is one palette index a pixel once looked up.
    if (quantized) {
        lookup_row(line_buffer, end);
        size = 1;
    }
    if (first > 0) {
        // The pixels before `first` are passed over.
        size_t at = std::min(size_t(first) * size, size_t(line_room));
        std::memmove(line_buffer, line_buffer + at, line_room - at);
    }
    if (!quantized)
        convert_row(line_buffer, s.display_class, s.source_class, count, int16_t(s.rgb_order),
                    int16_t(display_state.rgb_order));
    if (poll) return emit_row(first, s.current_row, count, s.translate);
    put_sink_rows(first, s.current_row, count, s.translate, 1);
    return 0;
}

} // namespace

uint8_t source_class_of(uint8_t bytes_pp) {
    switch (bytes_pp) {
    case 2: return class_rgb15;
    case 3: return class_rgb24;
    case 4: return class_rgb32;
    default: return class_index256;
    }
}

uint16_t row_first_pixel = 0;

void put_row_part(uint16_t first, uint16_t end) {
    put_fetched(first, end, false);
}

void mark_image_start() {
    display.first_row = 1;
    banks.planar_pending = 1;
}

int16_t decode_rows(uint16_t destination, int16_t to_memory, int32_t data_start, fetch_end end,
                    int16_t translate) {
    start_rows(destination, to_memory);
    if (data_start >= 0) seek_direct(data_start, 0);

    source_desc_record& s = picture_info.source_desc;
    s.row_buffer = line_buffer;
    s.display_class = display_state.kind;
    s.source_class = source_class_of(s.bytes_pp);
    s.first_call = 1;
    s.rows_left = s.height;
    row_first_pixel = 0;
    s.translate = uint8_t(translate < 0 ? s.bytes_pp <= 1 : translate != 0);
    bool quantized = s.colour_mode == colour_mode_quantized;
    if (quantized) quantize_picture(end);
    mark_image_start();

    int16_t result = 0;
    while (s.rows_left > 0) {
        int16_t fetched = fetch_row(s);
        if (fetch_ends(end, fetched)) {
            result = fetched;
            break;
        }
        result = put_fetched(row_first_pixel, s.width, true);
        row_first_pixel = 0;
        if (result == key_esc) break;
        s.current_row = uint16_t(s.current_row + (s.row_step < 0 ? -1 : 1));
    }
    if (quantized) release_colour_lookup();
    return result;
}
