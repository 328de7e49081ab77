/*
 * Reads ColoRIX and EGA Paint screens in two passes. The header pass fills `picture_info`, keeps
 * the kind and size in `rix` and leaves the file just behind the palette; the decode pass reads on
 * from there without a seek, so it must follow on the same open file. Rows of 256 colours go out
 * whole through emit_row, while the 16-colour kinds go plane by plane through put_plane_row,
 * between start_plane_rows and end_plane_rows.
 */
#include "readers/colorix.h"

#include "display/display_state.h"
#include "display/palette.h"
#include "display/picture_info.h"
#include "input/get_key.h"
#include "readers/input.h"
#include "readers/refusal.h"
#include "readers/row_sink.h"
#include "shell/format.h"
#include "shell/line_buffer.h"
#include "shell/messages.h"

#include <algorithm>
#include <cstring>

namespace {

enum class colorix_kind : uint8_t { colours256, colours16, ega_paint };

// The picture between the two passes.
struct colorix_reader {
    colorix_kind kind = colorix_kind::colours256;
    uint16_t width = 0; // of the file (the doubled display doubles that of `picture_info`)
    uint16_t height = 0;
};

colorix_reader rix;

// The kind of a file by its whole extension and, for SCR and SCP, its length.
colorix_kind kind_of(const char* ext, int32_t length) {
    if (std::strcmp(ext, "SCG") == 0 || std::strcmp(ext, "SCU") == 0)
        return colorix_kind::colours16;
    // EGA Paint has no signature, so the exact length decides: 16 + 4 * 80 * 350 = 112016 bytes. A
    // 640 x 350 ColoRIX file has 10 + 48 + 112000 = 112058, so the two cannot be confused.
    if (std::strcmp(ext, "SCR") == 0)
        return length == int32_t(ega_paint_length(350)) ? colorix_kind::ega_paint
                                                        : colorix_kind::colours16;
    if (std::strcmp(ext, "SCP") == 0)
        return length == int32_t(ega_paint_length(480)) ? colorix_kind::ega_paint
                                                        : colorix_kind::colours16;
    return colorix_kind::colours256;
}

int16_t ega_paint(int32_t length) {
    rix.width = ega_paint_width;
    // kind_of let only the two exact lengths through, so a length that is not that of 350 rows
    // means 480.
    rix.height = length == int32_t(ega_paint_length(350)) ? 350 : 480;
    copy_text(picture_info.info_text, sizeof picture_info.info_text, "EGA Paint");
    if (read_direct(ega_registers, ega_paint_registers) != ega_paint_registers)
        return refuse(result_file_error, "the EGA Paint file ends inside its palette");
    ega_rgb(picture_info.palette);
    picture_info.colours = 16;
    return 1;
}

int16_t colorix(bool sixteen) {
    colorix_header_record h;
    if (read_direct(&h, sizeof h) != sizeof h)
        return refuse(result_file_error, "the ColoRIX file ends inside its header");
    if (std::memcmp(h.signature, "RIX3", 4) != 0)
        return refuse_not_valid("no \"RIX3\" at the start of the ColoRIX file");
    copy_text(picture_info.info_text, sizeof picture_info.info_text, "ColoRIX");
    rix.width = le16(h.width);
    rix.height = le16(h.height);
    // Three bytes an entry: 16 * 3 = 48 or 256 * 3 = 768. The extension chooses, not the header's
    // type bytes.
    uint16_t size = sixteen ? 48 : 768;
    if (read_direct(picture_info.palette, size) != size)
        return refuse(result_file_error, "the ColoRIX file ends inside its palette");
    // Scales 6-bit components to 8 bits: 63 becomes 252. A value above 63 wraps, 64 giving 0.
    for (uint16_t i = 0; i < size; ++i)
        picture_info.palette[i] = uint8_t(picture_info.palette[i] * 4);
    picture_info.colours = uint16_t(size / 3);
    return 1;
}

int16_t read_header() {
    // Seeking to the end gives the length that kind_of needs; the file must be back at 0 before
    // either header is read.
    int32_t length = seek_direct(0, 2);
    seek_direct(0, 0);
    rix.kind = kind_of(format_ext, length);
    if (rix.kind != colorix_kind::colours256) want_planar_mode();
    int16_t result = rix.kind == colorix_kind::ega_paint
                         ? ega_paint(length)
                         : colorix(rix.kind == colorix_kind::colours16);
    if (result < 0) return result;
    picture_info.width = rix.width;
    picture_info.height = rix.height;
    picture_info.palette_kind = 1;
    picture_info.load_palette = 1;
    picture_info.source_desc.bytes_pp = 1;
    picture_info.source_desc.colour_mode = 1;
    picture_info.source_desc.palette_ref = picture_info.palette;
    return 1;
}

// The next `count` bytes of the file into `line_buffer`, those past its size passed over: the
// bytes read.
uint16_t read_row(uint32_t count) {
    auto kept = uint16_t(std::min<uint32_t>(count, line_room));
    int32_t got = read_direct(line_buffer, kept);
    // Skipping the excess puts the file at the start of the next row. After a short read there is
    // nothing to skip.
    if (got == kept && count > kept) seek_direct(int32_t(count - kept), 1);
    // A negative read result becomes 0, which callers see as the end of the file.
    return uint16_t(std::max<int32_t>(got, 0));
}

int16_t rows256() {
    // The same limit as in read_row, so a row wider than the buffer is cut and not taken for a
    // short one.
    auto count = uint16_t(std::min<size_t>(rix.width, line_room));
    int16_t last = 0;
    for (uint16_t row = 0; row < rix.height; ++row) {
        if (read_row(rix.width) != count)
            return refuse(result_file_error, "the ColoRIX pixel data ends before the picture does");
        if (!remember_key(emit_row(0, row, count, 1), last)) return key_esc;
    }
    return last;
}

// ColoRIX: the four plane rows of each row, plane 0 first.
int16_t colorix_planes() {
    // Rounds down: a width of 100 gives 12 bytes, so 96 pixels are drawn.
    uint16_t bytes = rix.width / 8;
    if (bytes == 0) return 0; // no whole byte of a plane row: nothing to draw
    int16_t last = 0;
    for (uint16_t row = 0; row < rix.height; ++row)
        for (uint8_t plane = 0; plane < 4; ++plane) {
            uint16_t got = read_row(bytes);
            // Unlike rows256, a short file is no error here: a partial plane row is still put, and
            // the next read of 0 bytes ends the picture.
            if (got == 0 && bytes > 0) return last; // the file has ended: nothing more to draw
            put_plane_row(line_buffer, got, row, plane);
            if (!remember_key(get_key(key_poll), last)) return key_esc;
        }
    return last;
}

// EGA Paint: four whole planes, stored in the order 0, 2, 1, 3.
int16_t ega_paint_planes_in_order() {
    int16_t last = 0;
    for (uint8_t plane : ega_paint_planes) {
        for (uint16_t row = 0; row < rix.height; ++row)
            put_plane_row(line_buffer, read_row(ega_paint_row_bytes), row, plane);
        // Polled once a plane, not once a row, so ESC takes effect only after a whole plane is
        // put.
        if (!remember_key(get_key(key_poll), last)) return key_esc;
    }
    return last;
}

int16_t decode(uint16_t destination, int16_t to_memory) {
    start_rows(destination, to_memory);
    if (rix.kind == colorix_kind::colours256) return rows256();
    start_plane_rows();
    int16_t result =
        rix.kind == colorix_kind::ega_paint ? ega_paint_planes_in_order() : colorix_planes();
    // Both plane decoders return here even after ESC, so the plane output is always closed.
    end_plane_rows();
    return result;
}

} // namespace

int16_t read_colorix(int16_t pass, uint16_t destination, int16_t to_memory) {
    if (pass == 0) return read_header();
    return decode(destination, to_memory);
}

void reset_colorix() {
    // With a height of 0, a decode without a new header pass draws no rows.
    rix = colorix_reader{};
}
