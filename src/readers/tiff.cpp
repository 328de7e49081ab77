#include "readers/tiff.h"

#include "display/display_state.h"
#include "readers/picture_info.h"
#include "shell/line_buffer.h"
#include "truecolour/convert.h"

#include <algorithm>

int16_t tiff_put_row(uint16_t x, uint16_t y, uint16_t bytes, uint16_t pixels) {
    uint16_t bits = picture_info.code_size;
    uint16_t samples = picture_info.samples;
    if (bits >= 8 && samples <= 1) return emit_row(x, y, bytes, 1);
    if (bits < 8) {
        auto per_byte = uint8_t(8 / std::max<uint16_t>(bits, 1));
        uint16_t spread = unpack_pixels(line_buffer, bytes, per_byte);
        return emit_row(x, y, std::min(spread, pixels), 1);
    }
    auto count = uint16_t(bytes / samples);
    int16_t source = samples == 4 ? class_rgb32 : class_rgb24;
    convert_row(line_buffer, display_state.kind, source, count, red_first,
                int16_t(display_state.rgb_order));
    return emit_row(x, y, count, 0);
}

uint16_t tiff_row_room() {
    uint16_t bits = picture_info.code_size;
    uint16_t samples = std::max<uint16_t>(picture_info.samples, 1);
    if (bits < 8) return uint16_t(line_buffer_size / (8u / std::max<uint16_t>(bits, 1)));
    if (samples == 1) return line_buffer_size;
    uint32_t widest = std::max<uint32_t>({samples, 4u, display_state.bytes_pp});
    return uint16_t(line_buffer_size / widest * samples);
}
