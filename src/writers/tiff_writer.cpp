// The TIFF writer: the picture on the screen as an uncompressed little-endian TIFF file of one
// strip, a palette image of 4 or 8 bits a pixel or a 24-bit RGB image: the header, one directory
// of ten entries, the colour map (or the three sample sizes), then the rows top to bottom.

#include "writers/writers.h"

#include "display/display_state.h"
#include "display/picture_info.h"
#include "display/screen_palette.h"
#include "readers/tiff_records.h"
#include "shell/line_buffer.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "shell/work.h"
#include "truecolour/convert.h"

#include <cstring>

namespace {

constexpr uint16_t tiff_work_limit = 20000;
constexpr uint16_t tiff_entries = 10;
constexpr uint32_t tiff_directory_offset = sizeof(tiff_header_record);
// The header, the entry count, the entries and the offset of the next directory.
constexpr uint32_t tiff_map_offset =
    tiff_directory_offset + 2 + tiff_entries * sizeof(tiff_entry_record) + 4;
static_assert(tiff_map_offset == 134);

struct tiff_layout {
    uint16_t width;
    uint16_t rows;
    bool deep;        // 24-bit RGB
    uint16_t colours; // of the palette image: 16 or 256
    uint8_t bits;     // of a palette pixel
    uint32_t row_bytes;
    uint32_t data_offset;
};

tiff_entry_record entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    tiff_entry_record e{};
    put_le16(e.tag, tag);
    put_le16(e.type, type);
    put_le32(e.count, count);
    if (type == tiff_short && count == 1)
        put_le16(e.value, uint16_t(value));
    else
        put_le32(e.value, value);
    return e;
}

// The header, the directory and the offset of the next one (none): 134 bytes.
int16_t write_directory(const tiff_layout& t) {
    tiff_header_record header{{'I', 'I'}, {}, {}};
    put_le16(header.magic, tiff_magic);
    put_le32(header.directory, tiff_directory_offset);
    uint8_t count[2];
    put_le16(count, tiff_entries);
    const tiff_entry_record samples =
        t.deep ? entry(tiff_samples_per_pixel, tiff_short, 1, 3)
               : entry(tiff_colour_map, tiff_short, 3u * t.colours, tiff_map_offset);
    const tiff_entry_record entries[tiff_entries] = {
        entry(254, tiff_long, 1, 0), // new subfile type: a full-resolution image
        entry(tiff_image_width, tiff_short, 1, t.width),
        entry(tiff_image_length, tiff_short, 1, t.rows),
        t.deep ? entry(tiff_bits_per_sample, tiff_short, 3, tiff_map_offset)
               : entry(tiff_bits_per_sample, tiff_short, 1, t.bits),
        entry(tiff_compression, tiff_short, 1, tiff_plain),
        entry(tiff_photometric, tiff_short, 1, t.deep ? tiff_rgb : tiff_palette),
        entry(tiff_strip_offsets, tiff_long, 1, t.data_offset),
        t.deep ? samples : entry(tiff_rows_per_strip, tiff_short, 1, t.rows),
        t.deep ? entry(tiff_rows_per_strip, tiff_short, 1, t.rows)
               : entry(tiff_strip_byte_counts, tiff_long, 1, t.row_bytes * t.rows),
        t.deep ? entry(tiff_strip_byte_counts, tiff_long, 1, t.row_bytes * t.rows) : samples,
    };
    const uint8_t next[4] = {};
    if (put_output(&header, sizeof header, save.work_size) < 0 ||
        put_output(count, sizeof count, save.work_size) < 0 ||
        put_output(entries, sizeof entries, save.work_size) < 0 ||
        put_output(next, sizeof next, save.work_size) < 0)
        return result_file_error;
    return 0;
}

// The colour map (all reds, all greens, all blues, 16 bits each), or the three sample sizes.
int16_t write_colours(const tiff_layout& t) {
    if (t.deep) {
        uint8_t sizes[6];
        for (int i = 0; i < 3; ++i)
            put_le16(sizes + 2 * i, 8);
        return put_output(sizes, sizeof sizes, save.work_size);
    }
    uint8_t colours[palette_bytes];
    screen_colours(colours);
    for (uint16_t c = 0; c < 3; ++c)
        for (uint16_t i = 0; i < t.colours; ++i) {
            uint8_t value[2];
            put_le16(value, uint16_t(colours[3 * i + c] * 257));
            if (put_output(value, sizeof value, save.work_size) < 0) return result_file_error;
        }
    return 0;
}

int16_t write_rows(const tiff_layout& t) {
    for (uint16_t r = 0; r < t.rows; ++r) {
        int16_t bytes = next_screen_row(t.deep ? class_rgb24 : class_index256, red_first);
        if (bytes < 0) return bytes;
        uint16_t count = t.bits == 4 ? pack_pixels(line_buffer, t.width, 2) : uint16_t(bytes);
        if (put_output(line_buffer, count, save.work_size) < 0) return result_file_error;
    }
    return 0;
}

int16_t save_tiff(char* name) {
    int16_t result = begin_save(name, "TIF", tiff_work_limit);
    if (result != 0) return result;
    int16_t deep = ask_true_colour(3, "Do you want a TIFF 24 file? ");
    if (deep == result_esc) return deep;
    tiff_layout t{};
    t.deep = deep;
    t.colours = options.color256 ? 256 : 16;
    picture_info.colours = t.colours;
    t.bits = t.colours == 256 ? 8 : 4;
    screen_source();
    t.width = picture_info.source_desc.width;
    t.rows = picture_info.source_desc.height;
    t.row_bytes = deep ? 3u * t.width : t.bits == 8 ? t.width : t.width / 2u;
    t.data_offset = tiff_map_offset + (deep ? 6u : 6u * t.colours);
    packing_notice(deep ? "24 bit" : t.bits == 8 ? "256 color" : "16 color");

    result = create_output(name);
    if (result != 0) return result;
    if (write_directory(t) < 0 || write_colours(t) < 0) return result_file_error;
    result = write_rows(t);
    if (result != 0) return result;
    return flush_output();
}

} // namespace

int16_t write_tiff(char* name) {
    release_work(work_all & ~work_file_list);
    report_save(save_tiff(name), name);
    return 0;
}
