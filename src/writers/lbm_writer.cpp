// The LBM writer: the picture on the screen as a Deluxe Paint II IFF file, bit planes ("ILBM")
// or, in the 256-colour modes on request, one byte a pixel ("PBM "), each line of a row packed
// with ByteRun1 or stored as it is.  The form and body lengths are put in at the end.

#include "writers/writers.h"

#include "display/display_state.h"
#include "display/picture_info.h"
#include "display/screen_palette.h"
#include "readers/iff_records.h"
#include "readers/packbits.h"
#include "shell/dos_calls.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "shell/work.h"
#include "truecolour/convert.h"

#include <cstring>

namespace {

constexpr uint16_t lbm_work_limit = 32010;
constexpr uint16_t lbm_flush_limit = 28000;
constexpr uint16_t row_room = 2000; // the bytes of the longest row

struct lbm_layout {
    bool enhanced = false;
    bool compressed = false;
    uint16_t width = 0;
    uint16_t rows = 0;
    uint8_t planes = 0;        // of the bitmap header
    uint8_t lines = 0;         // lines of a row: one a plane, one for "PBM "
    uint16_t line_bytes = 0;   // of a line as the source gives it
    uint16_t stored_bytes = 0; // of a line in the file: an even count
    uint32_t body = 0;
};

int16_t put_bytes(lbm_layout& l, const uint8_t* bytes, uint16_t count, bool counted) {
    if (write_buffered(bytes, count, 0, lbm_flush_limit) < 0) return result_file_error;
    if (counted) l.body += count;
    return 0;
}

int16_t write_head(lbm_layout& l) {
    iff_header_record h{};
    std::memcpy(h.form, "FORM", 4);
    std::memcpy(h.form_type, l.enhanced ? "PBM " : "ILBM", 4);
    std::memcpy(h.bmhd, "BMHD", 4);
    put_be32(h.bmhd_length, 20);
    put_be16(h.width, l.width);
    put_be16(h.height, l.rows);
    h.planes = l.planes;
    h.compression = l.compressed ? 1 : 0;
    h.x_aspect = h.y_aspect = 1;
    put_be16(h.page_width, display_state.screen_w);
    put_be16(h.page_height, display_state.screen_h);
    uint8_t colours[palette_bytes];
    screen_colours(colours);
    uint16_t colour_bytes = options.color256 ? palette_bytes : 48;
    iff_chunk_record map{{'C', 'M', 'A', 'P'}, {}};
    put_be32(map.length, colour_bytes);
    iff_chunk_record body{{'B', 'O', 'D', 'Y'}, {}};
    if (put_bytes(l, reinterpret_cast<uint8_t*>(&h), sizeof h, false) < 0 ||
        put_bytes(l, reinterpret_cast<uint8_t*>(&map), sizeof map, false) < 0 ||
        put_bytes(l, colours, colour_bytes, false) < 0 ||
        put_bytes(l, reinterpret_cast<uint8_t*>(&body), sizeof body, false) < 0)
        return result_file_error;
    return 0;
}

// A line of an odd count packed with its pad byte inside its last code (a literal takes a 0
// more, a run one copy more), so that decoders that unpack the line's own bytes and decoders
// that unpack the padded count both end with that code.  The bytes made, at most
// packbits_room(count + 1).
uint16_t pack_padded(const uint8_t* line, uint16_t count, uint8_t* packed) {
    uint16_t made = packbits_pack(line, count, packed);
    if (count % 2 == 0) return made;
    uint16_t last = 0;
    for (uint16_t at = 0; at < made; at = uint16_t(at + (packed[at] < 0x80 ? packed[at] + 2 : 2)))
        last = at;
    if (packed[last] < 0x80) {
        ++packed[last];
        packed[made++] = 0;
    } else {
        --packed[last];
    }
    return made;
}

// The lines of one row, one after the other in `row`, each stored with an even count: a 0
// after a line of an odd count, or, packed, the pad inside its last code.
int16_t put_row(lbm_layout& l, uint8_t* row, uint8_t* packed) {
    for (uint8_t i = 0; i < l.lines; ++i) {
        uint8_t* line = row + i * l.line_bytes;
        if (!l.compressed) {
            uint8_t stored[row_room + 1];
            std::memcpy(stored, line, l.line_bytes);
            stored[l.line_bytes] = 0;
            if (put_bytes(l, stored, l.stored_bytes, true) < 0) return result_file_error;
            continue;
        }
        uint16_t n = pack_padded(line, l.line_bytes, packed);
        if (put_bytes(l, packed, n, true) < 0) return result_file_error;
    }
    return 0;
}

int16_t write_rows(lbm_layout& l, uint8_t* planes, uint8_t* packed) {
    source_desc_record& source = picture_info.source_desc;
    for (uint16_t r = 0; r < l.rows; ++r) {
        if (fetch_row(source) < 0) return result_file_error;
        uint8_t* row = source.row_buffer;
        if (options.color256 && !l.enhanced) {
            bytes_to_planes(row, planes, l.width, 8);
            row = planes;
        }
        if (put_row(l, row, packed) < 0) return result_file_error;
    }
    // A body of an odd count ends with a 0, which its length counts.
    const uint8_t pad = 0;
    if (l.body % 2 && put_bytes(l, &pad, 1, true) < 0) return result_file_error;
    return 0;
}

// The lengths put in at their places once the body is complete (and the work buffer written
// out, so that it holds the bytes written).
int16_t complete_lengths(const lbm_layout& l) {
    uint32_t body_at = sizeof(iff_header_record) + sizeof(iff_chunk_record) +
                       (options.color256 ? palette_bytes : 48) + 4;
    uint8_t* length = save.work_buffer;
    put_be32(length, l.body);
    if (seek_file(save.output_file, int32_t(body_at), 0) < 0 ||
        write_file(save.output_file, length, 4) != 4)
        return result_file_error;
    put_be32(length, l.body + body_at - 4);
    if (seek_file(save.output_file, 4, 0) < 0 || write_file(save.output_file, length, 4) != 4)
        return result_file_error;
    return 0;
}

int16_t save_lbm(char* name, uint8_t* buffers) {
    int16_t result = begin_save(name, "LBM", lbm_work_limit);
    if (result != 0) return result;
    lbm_layout l;
    if (options.color256) {
        int16_t enhanced = ask_writer_question(3, "Do you want a DP2 enhanced file? ");
        if (enhanced == result_esc) return result_esc;
        l.enhanced = enhanced == 1;
    }
    int16_t compressed = ask_writer_question(4, "Do you want a compressed file? ");
    if (compressed == result_esc) return result_esc;
    l.compressed = compressed == 1;
    packing_notice(l.enhanced ? "DP2e" : "DP2");
    result = create_output(name);
    if (result != 0) return result;
    screen_source();
    const source_desc_record& source = picture_info.source_desc;
    l.width = source.width;
    l.rows = source.height;
    l.planes = options.color256 ? 8 : 4;
    l.lines = l.enhanced ? 1 : l.planes;
    l.line_bytes = l.enhanced ? l.width : uint16_t((l.width + 7) / 8);
    l.stored_bytes = uint16_t((l.line_bytes + 1) & ~1);
    if (uint32_t(l.lines) * l.stored_bytes > row_room) return result_not_supported;

    if (write_head(l) < 0 || write_rows(l, buffers, buffers + row_room) < 0 ||
        write_buffered(nullptr, 0, 1, lbm_flush_limit) < 0 || complete_lengths(l) < 0) {
        // In a box below the two lines of the report that follows, so that the next key takes
        // it away with them.
        char message[message_size];
        join_strings(message, {"Can't write to ", name});
        show_box(int16_t(box_row + 2), 0, message);
        return result_file_error;
    }
    return 0;
}

} // namespace

int16_t write_lbm(char* name) {
    if (refuse_direct_colours(name)) return 0;
    auto* buffers = static_cast<uint8_t*>(get_memory(uint16_t(row_room + packbits_room(row_room))));
    if (!buffers) return result_no_memory;
    int16_t result = save_lbm(name, buffers);
    report_save(result, name);
    free_memory(buffers);
    return 0;
}
