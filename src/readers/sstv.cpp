/*
 * Describes a headerless frame to the shared row decoder as if it were an unpacked 24-bit Targa
 * picture. The header pass reads nothing from the file and fills the source description from
 * constants; the decode pass then runs on that description, so it must come second.
 */
#include "readers/sstv.h"

#include "display/picture_info.h"
#include "readers/decode_loop.h"
#include "readers/targa.h"
#include "shell/line_buffer.h"
#include "shell/messages.h"
#include "truecolour/convert.h"

namespace {

int16_t read_header() {
    source_desc_record& s = picture_info.source_desc;
    s = source_desc_record{};
    s.source_kind = source_targa;
    s.rgb_order = red_first;
    s.height = s.rows_left = sstv_height;
    s.width = sstv_width;
    s.packing = 0;
    s.bits = s.depth = 24;
    // Makes targa_fetch_row fill the input buffer before its first row.
    s.first_call = 1;
    s.pixels_per_byte = 1;
    s.bytes_pp = s.samples = sstv_bytes_pp;
    s.row_bytes = s.row_pixels = sstv_row_bytes;
    s.colour_mode = 0;
    s.row_step = s.column_step = 1;
    s.start_row = s.start_column = 0;
    s.end_row = sstv_height - 1;
    s.source_class = class_rgb24;
    s.row_buffer = line_buffer;
    // Has targa_fetch_row multiply each sample by four: 63 becomes 252.
    s.scale_flag = 1;
    picture_info.width = sstv_width;
    picture_info.height = sstv_height;
    picture_info.colours = 0;
    picture_info.palette_kind = 0;
    picture_info.load_palette = 1;
    copy_text(picture_info.info_text, sizeof picture_info.info_text, "SSTV 24");
    return 0;
}

} // namespace

int16_t read_sstv(int16_t pass, uint16_t destination, int16_t to_memory) {
    // Registered on both passes, ahead of decode_rows, which needs the fetch for `source_targa`.
    register_row_fetch(source_targa, targa_fetch_row);
    if (pass == 0) return read_header();
    // A row the file no longer holds is shown with what the row buffer has.
    return decode_rows(destination, to_memory, 0, fetch_end::never, 0);
}
