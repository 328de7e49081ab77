// The PCX writer: the picture on the screen as a run-length packed ZSoft file of version 5, top
// row first: four bit planes in the 16-colour modes, one 8-bit plane and the palette at the end
// in the 256-colour modes, three 8-bit planes of red, green and blue for 24-bit colour.  Start-up
// also runs it without any dialog to convert the picture a previous run left on the screen.

#include "writers/writers.h"

#include "display/display_state.h"
#include "display/picture_info.h"
#include "display/screen_palette.h"
#include "readers/pcx_records.h"
#include "shell/line_buffer.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "shell/work.h"
#include "truecolour/convert.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint16_t pcx_work_limit = 10010;
constexpr uint16_t pcx_write_limit = 10000;
constexpr uint16_t direct_work_size = 13000;
constexpr uint16_t direct_write_limit = 12000;
constexpr uint8_t pcx_longest_run = pcx_count_mask;

struct pcx_layout {
    uint16_t width;
    uint16_t rows;
    uint8_t planes;          // 1, 3 or 4
    uint8_t bits;            // in each plane: 1 or 8
    uint16_t bytes_per_line; // of each plane
    bool end_palette;
    uint16_t limit; // of the buffered output
};

// Packs `lines` lines of `bytes` bytes each, lying one after another, into `out`; a run ends
// with its line.  The bytes packed.
uint32_t pcx_encode(const uint8_t* source, uint8_t* out, uint16_t bytes, uint16_t lines) {
    uint8_t* o = out;
    for (uint16_t line = 0; line < lines; ++line, source += bytes)
        for (uint16_t at = 0; at < bytes;) {
            uint8_t v = source[at];
            uint8_t count = 1;
            while (at + count < bytes && source[at + count] == v && count < pcx_longest_run)
                ++count;
            if (count > 1 || v >= pcx_run) *o++ = uint8_t(pcx_run | count);
            *o++ = v;
            at = uint16_t(at + count);
        }
    return uint32_t(o - out);
}

void fill_header(const pcx_layout& p, pcx_header_record& h) {
    h = pcx_header_record{};
    h.manufacturer = pcx_manufacturer;
    h.version = pcx_vga_version;
    h.encoding = 1;
    h.bits = p.bits;
    put_le16(h.xmax, uint16_t(p.width - 1));
    put_le16(h.ymax, uint16_t(p.rows - 1));
    put_le16(h.x_resolution, p.width);
    put_le16(h.y_resolution, p.rows);
    uint8_t colours[palette_bytes];
    screen_colours(colours);
    std::memcpy(h.palette, colours, sizeof h.palette);
    h.planes = p.planes;
    put_le16(h.bytes_per_line, p.bytes_per_line);
}

// One row of the screen as plane lines of `bytes_per_line` bytes, one after another, into
// `lines`: the bytes of a row, or a negative result.
int32_t row_lines(const pcx_layout& p, uint8_t* lines) {
    uint16_t w = p.width;
    if (p.planes == 3) {
        int16_t bytes = next_screen_row(class_rgb24, red_first);
        if (bytes < 0) return bytes;
        for (uint16_t c = 0; c < 3; ++c)
            for (uint16_t x = 0; x < w; ++x)
                lines[c * w + x] = line_buffer[3 * x + c];
        return 3 * w;
    }
    int16_t bytes = next_screen_row(class_index256, 0);
    if (bytes < 0) return bytes;
    if (p.planes == 1) {
        std::memcpy(lines, line_buffer, w);
        return w;
    }
    // The pixels up to the end of the even byte count are 0.
    uint16_t pixels = uint16_t(p.bytes_per_line * 8);
    std::memset(line_buffer + w, 0, pixels - w);
    bytes_to_planes(line_buffer, lines, pixels, 4);
    return 4 * p.bytes_per_line;
}

int16_t write_rows(const pcx_layout& p) {
    uint32_t row_bytes = uint32_t(p.planes) * p.bytes_per_line;
    std::vector<uint8_t> lines(row_bytes), packed(2 * row_bytes);
    for (uint16_t r = 0; r < p.rows; ++r) {
        int32_t bytes = row_lines(p, lines.data());
        if (bytes < 0) return int16_t(bytes);
        uint32_t n = pcx_encode(lines.data(), packed.data(), p.bytes_per_line, p.planes);
        if (put_output(packed.data(), uint16_t(n), p.limit) < 0) return result_file_error;
    }
    return 0;
}

int16_t write_pcx_file(const char* name, const pcx_layout& p) {
    int16_t result = create_output(name);
    if (result != 0) return result;
    pcx_header_record h;
    fill_header(p, h);
    if (put_output(&h, sizeof h, p.limit) < 0) return result_file_error;
    result = write_rows(p);
    if (result != 0) return result;
    if (p.end_palette) {
        uint8_t trailer[pcx_end_palette_size];
        trailer[0] = pcx_palette_marker;
        screen_colours(trailer + 1);
        if (put_output(trailer, sizeof trailer, p.limit) < 0) return result_file_error;
    }
    return flush_output();
}

// The file's kind on this screen: 24-bit colour when `deep`.
pcx_layout layout_for(bool deep, uint16_t limit) {
    screen_source();
    const source_desc_record& s = picture_info.source_desc;
    pcx_layout p{};
    p.width = s.width;
    p.rows = s.height;
    p.limit = limit;
    p.end_palette = display_state.kind == class_index256;
    if (deep) {
        p = {p.width, p.rows, 3, 8, p.width, p.end_palette, limit};
    } else if (display_state.kind == class_index16) {
        uint16_t bytes = uint16_t((p.width + 7) / 8);
        p = {p.width, p.rows, 4, 1, uint16_t((bytes + 1) & ~1), false, limit};
    } else {
        p = {p.width, p.rows, 1, 8, p.width, p.end_palette, limit};
    }
    return p;
}

int16_t save_pcx(char* name) {
    int16_t result = begin_save(name, "PCX", pcx_work_limit);
    if (result != 0) return result;
    int16_t deep = ask_true_colour(3, "Do you want a 24 bit PCX file? ");
    if (deep == result_esc) return deep;
    int16_t kind = display_state.kind;
    join_strings(save.format_label, {"PCX", deep                    ? " 24 bit, 3 plane"
                                            : kind == class_index16 ? " 16 color, 4 plane"
                                                                    : ""});
    packing_notice(save.format_label);
    return write_pcx_file(name, layout_for(deep, pcx_write_limit));
}

} // namespace

int16_t write_pcx(char* name) {
    release_work(work_all & ~work_file_list);
    report_save(save_pcx(name), name);
    return 0;
}

// No dialog, no question and no notice.  A screen of direct colours gives a 24-bit file: its
// pixels are no palette indexes.
int16_t write_pcx_direct(char* name) {
    release_work(work_all & ~work_file_list);
    if (picture_area_empty()) return result_size_conflict;
    int16_t result = take_work_buffer(direct_work_size);
    if (result == 0)
        result =
            write_pcx_file(name, layout_for(display_state.kind >= class_rgb15, direct_write_limit));
    result = settle_output(result);
    release_work(work_all & ~work_file_list);
    return result;
}
