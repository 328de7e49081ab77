// The BMP writer: the picture on the screen as a Windows 3.0 bitmap, bottom row first, of 4 bits
// a pixel in the 16-colour modes, 8 in the 256-colour modes and 24 on request or from hi-colour
// screens; the palette files optionally run-length packed (RLE4, RLE8).  The headers are written
// again at the end, when the sizes of the file and of its pixel data are known.

#include "writers/writers.h"

#include "display/display_state.h"
#include "display/picture_info.h"
#include "display/screen_palette.h"
#include "readers/bmp_records.h"
#include "shell/dos_calls.h"
#include "shell/line_buffer.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "shell/work.h"
#include "truecolour/convert.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint16_t bmp_work_limit = 10000;
constexpr uint16_t bmp_longest_packet = 255;
constexpr uint8_t bmp_escape = 0;
constexpr uint16_t bmp_headers_size = sizeof(bmp_file_record) + sizeof(bmp_info_record);

struct bmp_layout {
    uint16_t width;
    uint16_t rows;
    uint8_t bits; // 4, 8 or 24
    bool packed;
    uint16_t colours;     // palette entries
    uint32_t data_offset; // of the first row
    uint32_t data_bytes;  // pixel data written so far
};

// One packet of a packed row: a run of one value or a literal of `count` values.
struct bmp_packet {
    uint16_t count;
    bool literal;
};

// The packet that starts at pixel `at` of a row of `width` pixels.
bmp_packet next_packet(const uint8_t* row, uint16_t width, uint16_t at) {
    uint8_t v = row[at];
    uint16_t left = uint16_t(width - at); // v and the pixels after it
    uint16_t n = 1;
    if (left < 4 || row[at + 1] == v) {
        uint16_t limit = left < 4 ? left : bmp_longest_packet;
        while (n < left && n < limit && row[at + n] == v)
            ++n;
        return {n, false};
    }
    n = 3; // a literal is never shorter
    while (n < bmp_longest_packet && n < left) {
        uint8_t last = row[at + n - 1];
        if (n + 1 < left && row[at + n] == last && row[at + n + 1] == last) break;
        ++n;
    }
    return {n, true};
}

// A row of palette indexes, one a pixel, packed into `out`: the packets and the end of line.
// The bytes packed.
uint16_t pack_row(const uint8_t* row, uint16_t width, bool four_bits, uint8_t* out) {
    uint8_t* o = out;
    for (uint16_t at = 0; at < width;) {
        bmp_packet p = next_packet(row, width, at);
        const uint8_t* v = row + at;
        if (!p.literal) {
            *o++ = uint8_t(p.count);
            *o++ = four_bits ? uint8_t(v[0] << 4 | (p.count > 1 ? v[0] : 0)) : v[0];
        } else {
            *o++ = bmp_escape;
            *o++ = uint8_t(p.count);
            uint16_t bytes = four_bits ? uint16_t((p.count + 1) / 2) : p.count;
            for (uint16_t i = 0; i < bytes; ++i) {
                if (!four_bits) {
                    *o++ = v[i];
                    continue;
                }
                uint16_t second = uint16_t(2 * i + 1);
                *o++ = uint8_t(v[2 * i] << 4 | (second < p.count ? v[second] & 0x0F : 0));
            }
            if (bytes & 1) *o++ = 0;
        }
        at = uint16_t(at + p.count);
    }
    *o++ = bmp_escape;
    *o++ = bmp_end_of_line;
    return uint16_t(o - out);
}

// The file header and the information header of 54 bytes.
void fill_headers(const bmp_layout& b, uint32_t file_size, uint8_t* out) {
    bmp_file_record file{{'B', 'M'}, {}, {}, {}, {}};
    put_le32(file.file_size, file_size);
    put_le32(file.data_offset, b.data_offset);
    put_le32(file.header_size, bmp_windows_header);
    bmp_info_record info{};
    put_le32(info.width, b.width);
    put_le32(info.height, b.rows);
    put_le16(info.planes, 1);
    put_le16(info.bits, b.bits);
    put_le32(info.compression, !b.packed ? 0 : b.bits == 4 ? bmp_rle4 : bmp_rle8);
    put_le32(info.image_size, b.data_bytes);
    put_le32(info.colours_used, b.colours);
    std::memcpy(out, &file, sizeof file);
    std::memcpy(out + sizeof file, &info, sizeof info);
}

int16_t write_palette(const bmp_layout& b) {
    uint8_t colours[palette_bytes];
    screen_colours(colours);
    for (uint16_t i = 0; i < b.colours; ++i) {
        const uint8_t entry[bmp_windows_entry] = {colours[3 * i + 2], colours[3 * i + 1],
                                                  colours[3 * i], 0};
        if (put_output(entry, sizeof entry, bmp_work_limit) < 0) return result_file_error;
    }
    return 0;
}

// The rows from the bottom one up, plain rows padded to a multiple of 4 bytes.
int16_t write_rows(bmp_layout& b) {
    source_desc_record& s = picture_info.source_desc;
    s.current_row = uint16_t(s.current_row + b.rows - 1);
    s.row_step = -1;
    std::vector<uint8_t> packed(b.packed ? 2u * b.width + 4 : 0);
    for (uint16_t r = 0; r < b.rows; ++r) {
        int16_t bytes = next_screen_row(b.bits == 24 ? class_rgb24 : class_index256, blue_first);
        if (bytes < 0) return bytes;
        const uint8_t* out = line_buffer;
        uint16_t count;
        if (b.packed) {
            count = pack_row(line_buffer, b.width, b.bits == 4, packed.data());
            out = packed.data();
        } else {
            count = b.bits == 4 ? pack_pixels(line_buffer, b.width, 2) : uint16_t(bytes);
            while (count % 4)
                line_buffer[count++] = 0;
        }
        if (put_output(out, count, bmp_work_limit) < 0) return result_file_error;
        b.data_bytes += count;
    }
    if (b.packed) {
        const uint8_t end[] = {bmp_escape, bmp_end_of_picture};
        if (put_output(end, sizeof end, bmp_work_limit) < 0) return result_file_error;
        b.data_bytes += sizeof end;
    }
    return 0;
}

// The file padded to a multiple of 4 bytes, and the headers again with its length in bytes and
// the bytes of its pixel data.
int16_t finish_file(const bmp_layout& b) {
    uint32_t length = b.data_offset + b.data_bytes;
    const uint8_t zeros[4] = {};
    if (put_output(zeros, uint16_t((4 - length % 4) % 4), bmp_work_limit) < 0)
        return result_file_error;
    length = (length + 3) & ~3u;
    if (flush_output() < 0) return result_file_error;
    // The work buffer is empty now; DOS writes from it.
    uint8_t* head = save.work_buffer;
    fill_headers(b, length, head);
    if (seek_file(save.output_file, 0, 0) != 0) return result_file_error;
    return write_file(save.output_file, head, bmp_headers_size) == bmp_headers_size
               ? 0
               : result_file_error;
}

int16_t save_bmp(char* name) {
    int16_t result = begin_save(name, "BMP", bmp_work_limit);
    if (result != 0) return result;
    int16_t deep = ask_true_colour(2, "Do you want a 24 bit file? ");
    if (deep == result_esc) return deep;
    int16_t kind = display_state.kind;
    bool packed = false;
    if (!deep) {
        result = ask_writer_question(3, "Do you want a compressed file?  ");
        if (result == result_esc) return result;
        packed = result == 1;
    }
    join_strings(save.format_label, {"BMP", deep                    ? " 24 bit"
                                            : kind == class_index16 ? " 16 color"
                                                                    : ""});
    packing_notice(save.format_label);
    screen_source();

    bmp_layout b{};
    b.width = picture_info.source_desc.width;
    b.rows = picture_info.source_desc.height;
    b.bits = deep ? 24 : options.color256 ? 8 : 4;
    b.packed = packed;
    b.colours = deep ? 0 : uint16_t(1u << b.bits);
    b.data_offset = bmp_headers_size + uint32_t(bmp_windows_entry) * b.colours;
    result = create_output(name);
    if (result != 0) return result;
    uint8_t head[bmp_headers_size];
    fill_headers(b, 0, head);
    if (put_output(head, sizeof head, bmp_work_limit) < 0 || write_palette(b) < 0)
        return result_file_error;
    result = write_rows(b);
    if (result != 0) return result;
    return finish_file(b);
}

} // namespace

int16_t write_bmp(char* name) {
    release_work(work_all & ~work_file_list);
    report_save(save_bmp(name), name);
    return 0;
}
