/*
 * The header pass finds where the packed rows start and fills `picture_info`; the decode pass
 * streams the rows through `line_buffer` to the row output. Decoding does no seek of its own, so
 * it relies on the file position the header pass left.
 */
#include "readers/macpaint.h"

#include "display/picture_info.h"
#include "input/get_key.h"
#include "readers/decode_loop.h"
#include "readers/input.h"
#include "readers/macpaint_records.h"
#include "readers/packbits.h"
#include "readers/refusal.h"
#include "readers/row_sink.h"
#include "shell/line_buffer.h"
#include "shell/messages.h"
#include "truecolour/convert.h"

#include <cstring>

namespace {

// An all-zero start fails on its name length of 0 and so counts as a plain MacPaint header.
bool is_macbinary(const macbinary_record& h) {
    return h.version == 0 && h.zero_74 == 0 && h.zero_82 == 0 && h.name_length >= 1 &&
           h.name_length <= 63;
}

int16_t read_header() {
    macbinary_record h;
    if (read_direct(&h, sizeof h) != sizeof h)
        return refuse(result_file_error, "the MacPaint file ends inside its header");
    // The rows start at byte 640 behind a MacBinary header, at 512 without one.
    uint16_t data = is_macbinary(h) ? macbinary_size + macpaint_header_size : macpaint_header_size;
    seek_direct(data, 0);
    picture_info.width = macpaint_width;
    picture_info.height = macpaint_height;
    picture_info.colours = 2;
    picture_info.palette_kind = 0;
    picture_info.load_palette = 1;
    picture_info.source_desc.bytes_pp = 1;
    picture_info.source_desc.colour_mode = 0;
    join_strings(picture_info.info_text, {"MacIntosh B&W file"});
    return 0;
}

// Every row: its 72 bytes unpacked, inverted and spread to a byte a pixel (black 0, white 1).
int16_t decode(uint16_t destination, int16_t to_memory) {
    fill_buffer();
    start_rows(destination, to_memory);
    mark_image_start();
    packbits_stream stream{packbits_rows::carried};
    int16_t last = 0;
    for (uint16_t row = 0; row < macpaint_height; ++row) {
        // A row cut short is not put; the result stays that of the rows before it.
        if (packbits_unpack(stream, line_buffer, macpaint_row_bytes) < 0) break;
        // Inverting comes before spreading, while a byte still holds eight pixels: 0xF0 becomes
        // 0x0F.
        for (uint16_t i = 0; i < macpaint_row_bytes; ++i)
            line_buffer[i] = uint8_t(255 - line_buffer[i]);
        unpack_pixels(line_buffer, macpaint_row_bytes, 8);
        int16_t key = emit_row(0, row, macpaint_width, 1);
        if (key == key_esc) return key_esc;
        if (key) last = key;
    }
    return last;
}

} // namespace

int16_t read_macpaint(int16_t pass, uint16_t destination, int16_t to_memory) {
    if (pass == 0) return read_header();
    return decode(destination, to_memory);
}
