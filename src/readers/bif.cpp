/*
 * Reads a grey-scale picture in two passes: the header pass takes the size from the flag byte and
 * describes the picture in `picture_info`, and the decode pass reads the rows that follow. The
 * passes share the size through `bif`, so the header pass must come first.
 */
#include "readers/bif.h"

#include "display/picture_info.h"
#include "input/get_key.h"
#include "readers/input.h"
#include "readers/refusal.h"
#include "readers/row_sink.h"
#include "shell/line_buffer.h"
#include "shell/messages.h"

namespace {

// The picture between the two passes (the doubled display doubles that of `picture_info`).
struct bif_reader {
    uint16_t width = 0;
    uint16_t height = 0;
};

bif_reader bif;

int16_t read_header() {
    uint8_t flag = 0;
    if (read_direct(&flag, 1) != 1) return refuse(result_file_error, "the BIF file is empty");
    // Every other flag value selects the small size; none is refused.
    bool full = flag == bif_full_size;
    bif.width = full ? bif_full_width : bif_small_width;
    bif.height = full ? bif_full_height : bif_small_height;
    picture_info.width = bif.width;
    picture_info.height = bif.height;
    picture_info.colours = 256;
    // Entry i is the grey (i, i, i), so a pixel byte is its own brightness: 200 gives 200, 200,
    // 200.
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            picture_info.palette[3 * i + c] = uint8_t(i);
    source_desc_record& s = picture_info.source_desc;
    s.bits = 8;
    s.bytes_pp = 1;
    s.colour_mode = 1;
    s.palette_ref = picture_info.palette;
    copy_text(picture_info.info_text, sizeof picture_info.info_text, "gray BIF image");
    picture_info.palette_kind = 1;
    picture_info.load_palette = 1;
    return 1;
}

int16_t decode(uint16_t destination, int16_t to_memory) {
    start_rows(destination, to_memory);
    // A doubled size from `picture_info` would give wrong read lengths and row order.
    uint16_t width = bif.width, height = bif.height;
    uint16_t step = height == bif_full_height ? 2 : 1; // the even rows, then the odd ones
    int16_t last = 0;
    // 480 rows arrive as 0, 2, ... 478, then 1, 3, ... 479; with step 1 the outer loop runs once.
    for (uint16_t first = 0; first < step; ++first)
        for (uint16_t row = first; row < height; row = uint16_t(row + step)) {
            read_direct(line_buffer, width); // a short row shows what the buffer holds
            if (!remember_key(emit_row(0, row, width, 1), last)) return key_esc;
        }
    return last;
}

} // namespace

int16_t read_bif(int16_t pass, uint16_t destination, int16_t to_memory) {
    if (pass == 0) return read_header();
    return decode(destination, to_memory);
}

// At height zero, a decode pass without a new header pass emits no rows and returns 0.
void reset_bif() {
    bif = bif_reader{};
}
