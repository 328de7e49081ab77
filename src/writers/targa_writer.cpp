// The Targa writer: the picture on the screen as a true-colour Targa file of 16 or 24 bits a
// pixel, plain or run-length packed, bottom row first; palette indexes become the colours the
// screen shows for them.

#include "writers/writers.h"

#include "display/display_state.h"
#include "display/picture_info.h"
#include "readers/targa_records.h"
#include "shell/line_buffer.h"
#include "shell/messages.h"
#include "shell/work.h"
#include "truecolour/convert.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint16_t targa_work_limit = 20000;
constexpr uint16_t targa_longest_packet = targa_count_mask + 1;

bool same_pixel(const uint8_t* a, const uint8_t* b, uint16_t size) {
    return std::memcmp(a, b, size) == 0;
}

// Packs a row of `width` pixels of `size` bytes into `out`: runs of one pixel, raw packets of
// pixels each unlike the one before it.  The bytes packed.
uint32_t pack_row(const uint8_t* row, uint16_t width, uint16_t size, uint8_t* out) {
    uint8_t* o = out;
    for (uint16_t at = 0; at < width;) {
        const uint8_t* v = row + uint32_t(at) * size;
        uint16_t n = 1;
        bool run = at + 1 < width && same_pixel(v, v + size, size);
        if (run) {
            while (at + n < width && n < targa_longest_packet &&
                   same_pixel(v, v + uint32_t(n) * size, size))
                ++n;
        } else {
            while (at + n < width && n < targa_longest_packet &&
                   !same_pixel(v + uint32_t(n - 1) * size, v + uint32_t(n) * size, size))
                ++n;
        }
        *o++ = uint8_t((run ? targa_run : 0) | (n - 1));
        uint32_t bytes = uint32_t(run ? 1 : n) * size;
        std::memcpy(o, v, bytes);
        o += bytes;
        at = uint16_t(at + n);
    }
    return uint32_t(o - out);
}

int16_t write_rows(uint16_t width, uint16_t rows, bool deep, bool packed) {
    source_desc_record& s = picture_info.source_desc;
    s.current_row = uint16_t(s.current_row + rows - 1);
    s.row_step = -1;
    uint16_t size = deep ? 3 : 2;
    std::vector<uint8_t> out(packed ? uint32_t(width) * (size + 1) : 0);
    for (uint16_t r = 0; r < rows; ++r) {
        int16_t bytes = screen_row(deep ? class_rgb24 : class_rgb15, blue_first);
        if (bytes < 0) return bytes;
        if (!packed) {
            if (put_output(line_buffer, uint16_t(bytes), save.work_size) < 0)
                return result_file_error;
            continue;
        }
        uint32_t n = pack_row(line_buffer, width, size, out.data());
        if (put_output(out.data(), uint16_t(n), save.work_size) < 0) return result_file_error;
    }
    return 0;
}

int16_t save_targa(char* name) {
    int16_t result = begin_save(name, "TGA", targa_work_limit);
    if (result != 0) return result;
    int16_t deep = ask_writer_question(3, "Do you want a Targa 24 file? ");
    if (deep == result_esc) return deep;
    int16_t packed = ask_writer_question(4, "Do you want a compressed file? ");
    if (packed == result_esc) return packed;
    join_strings(save.format_label, {"Targa ", deep ? "24" : "16", packed ? " compressed" : ""});
    packing_notice(save.format_label);
    screen_source();
    uint16_t width = picture_info.source_desc.width;
    uint16_t rows = picture_info.source_desc.height;

    result = create_output(name);
    if (result != 0) return result;
    targa_header_record h{};
    h.image_type = uint8_t(targa_true_colour + (packed ? targa_packed : 0));
    put_le16(h.width, width);
    put_le16(h.height, rows);
    h.depth = deep ? 24 : 16;
    if (put_output(&h, sizeof h, save.work_size) < 0) return result_file_error;
    result = write_rows(width, rows, deep != 0, packed != 0);
    if (result != 0) return result;
    return flush_output();
}

} // namespace

int16_t write_targa(char* name) {
    release_work(work_all & ~work_file_list);
    report_save(save_targa(name), name);
    return 0;
}
