#include "readers/decode_loop.h"

#include "display/display_state.h"
#include "display/put_line.h"
#include "readers/get_key.h"
#include "readers/input.h"
#include "readers/picture_info.h"
#include "readers/row_sink.h"
#include "shell/line_buffer.h"
#include "truecolour/convert.h"
#include "truecolour/quantize.h"

namespace {

constexpr uint16_t colour_mode_quantized = 3;

// The pixel class of fetched rows by their bytes per pixel.
uint8_t source_class_of(uint8_t bytes_pp) {
    switch (bytes_pp) {
    case 2: return class_rgb15;
    case 3: return class_rgb24;
    case 4: return class_rgb32;
    default: return class_index256;
    }
}

} // namespace

void mark_image_start() {
    display.first_row = 1;
    banks.planar_pending = 1;
}

bool fetch_ends(fetch_end end, int16_t fetched) {
    switch (end) {
    case fetch_end::negative: return fetched < 0;
    case fetch_end::not_positive: return fetched <= 0;
    case fetch_end::never: return false;
    }
    return false;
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
    s.translate = uint8_t(translate < 0 ? s.bytes_pp <= 1 : translate != 0);
    bool quantized = s.colour_mode == colour_mode_quantized;
    if (quantized) quantize_picture();
    mark_image_start();

    int16_t result = 0;
    while (s.rows_left > 0) {
        int16_t fetched = fetch_row(s);
        if (fetch_ends(end, fetched)) {
            result = fetched;
            break;
        }
        if (quantized)
            lookup_row(line_buffer, s.width);
        else
            convert_row(line_buffer, s.display_class, s.source_class, s.width, int16_t(s.rgb_order),
                        int16_t(display_state.rgb_order));
        result = emit_row(0, s.current_row, s.width, s.translate);
        if (result == key_esc) break;
        s.current_row = uint16_t(s.current_row + (s.row_step < 0 ? -1 : 1));
    }
    if (quantized) release_colour_lookup();
    return result;
}
