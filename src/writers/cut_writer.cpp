// The CUT writer: the picture on the screen as a Dr. Halo palette file (PAL) and a CUT file of
// run-length packed rows of one byte a pixel, each file through the output-name dialog of its
// own, the palette file first.

#include "display/screen_read.h"
#include "writers/writers.h"

#include "display/screen_palette.h"
#include "readers/cut_records.h"
#include "shell/dos_calls.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "shell/work.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t palette_work_limit = 3000;
constexpr uint16_t cut_work_limit = 32010;
constexpr uint16_t cut_flush_limit = 32000;
constexpr uint8_t longest_packet = 127;
constexpr uint8_t largest_component = 255; // the colours are stored as 8-bit values

int16_t put_bytes(const void* bytes, uint16_t count, uint16_t limit) {
    return write_buffered(static_cast<const uint8_t*>(bytes), count, 0, limit) < 0
               ? result_file_error
               : 0;
}

// The header, and the colours in blocks that no colour crosses, the last block filled up.
int16_t write_palette_body(uint16_t colours) {
    halo_palette_record h{};
    std::memcpy(h.signature, "AH", 2);
    put_le16(h.version, 0xE2);
    h.file_type = 0x0A;
    bool all = colours == 256;
    put_le16(h.board, all ? 0x3C : 0x15);
    put_le16(h.graphics_mode, all ? 0xC3 : 0xFFC8);
    put_le16(h.highest_index, uint16_t(colours - 1));
    put_le16(h.max_red, largest_component);
    put_le16(h.max_green, largest_component);
    put_le16(h.max_blue, largest_component);
    std::memcpy(h.palette_id, "Dr. Halo", 8);
    if (put_bytes(&h, sizeof h, palette_work_limit) < 0) return result_file_error;
    uint8_t rgb[palette_bytes];
    screen_colours(rgb);
    const uint8_t zeros[halo_entry_size] = {};
    uint16_t used = sizeof h; // of the current block
    for (uint16_t i = 0; i < colours; ++i) {
        if (halo_block_size - used < halo_entry_size) {
            if (put_bytes(zeros, uint16_t(halo_block_size - used), palette_work_limit) < 0)
                return result_file_error;
            used = 0;
        }
        const uint8_t entry[halo_entry_size] = {rgb[3 * i],     0, rgb[3 * i + 1], 0,
                                                rgb[3 * i + 2], 0};
        if (put_bytes(entry, halo_entry_size, palette_work_limit) < 0) return result_file_error;
        used = uint16_t(used + halo_entry_size);
    }
    while (used < halo_block_size) {
        auto n = uint16_t(std::min<uint16_t>(halo_entry_size, uint16_t(halo_block_size - used)));
        if (put_bytes(zeros, n, palette_work_limit) < 0) return result_file_error;
        used = uint16_t(used + n);
    }
    return write_buffered(nullptr, 0, 1, palette_work_limit) < 0 ? result_file_error : 0;
}

// The palette file under the base name with the extension PAL: 0, 27 or a negative code (its
// failure reported).
int16_t write_palette_file(const char* base, uint16_t colours) {
    char name[save_base_size];
    copy_text(name, sizeof name, base);
    int16_t result = begin_save(name, "PAL", palette_work_limit);
    if (result == 0) {
        close_all_boxes();
        result = create_output(name);
        if (result == 0) result = write_palette_body(colours);
        if (result == 0) result = complete_output();
    }
    if (result != 0) report_save(result, name);
    release_work(work_all & ~work_file_list);
    return result;
}

// One line of `width` pixels packed into `out` behind its count word, with the 0 byte that
// ends it; the bytes of the packed line.
uint16_t pack_line(const uint8_t* pixels, uint16_t width, uint8_t mask, uint8_t* out) {
    uint16_t made = 2;
    uint16_t literal_at = 0; // the count byte of the literal being collected; 0 when none
    for (uint16_t at = 0; at < width;) {
        uint8_t c = uint8_t(pixels[at] & mask);
        uint16_t count = 1;
        while (at + count < width && uint8_t(pixels[at + count] & mask) == c &&
               count < longest_packet)
            ++count;
        at = uint16_t(at + count);
        if (count > 1) {
            literal_at = 0;
            out[made++] = uint8_t(cut_run + count);
            out[made++] = c;
            continue;
        }
        if (literal_at == 0) {
            literal_at = made++;
            out[literal_at] = 0;
        }
        out[made++] = c;
        if (++out[literal_at] == longest_packet) literal_at = 0;
    }
    out[made++] = 0;
    put_le16(out, uint16_t(made - 2));
    return made;
}

int16_t write_picture_file(char* name, uint8_t* line, uint8_t* packed) {
    int16_t result = begin_save(name, "CUT", cut_work_limit);
    if (result != 0) return result;
    packing_notice("Dr. Halo Cut");
    result = create_output(name);
    if (result != 0) return result;
    shown_area a = picture_area();
    cut_header_record h{};
    put_le16(h.width, a.width);
    put_le16(h.height, a.rows);
    if (put_bytes(&h, sizeof h, cut_flush_limit) < 0) return result_file_error;
    uint8_t mask = options.color256 ? 0xFF : 0x0F;
    for (uint16_t y = 0; y < a.rows; ++y) {
        read_screen_line(uint16_t(a.top + y), a.left, along_row, a.width, line, 4);
        if (put_bytes(packed, pack_line(line, a.width, mask, packed), cut_flush_limit) < 0)
            return result_file_error;
    }
    return write_buffered(nullptr, 0, 1, cut_flush_limit) < 0 ? result_file_error : 0;
}

} // namespace

int16_t write_cut(char* name) {
    if (refuse_direct_colours(name)) return 0;
    int16_t result = write_palette_file(name, options.color256 ? 256 : 16);
    if (result != 0) return 0;
    // A packed line: its count word, a count byte for every pixel at worst, the end byte.
    uint16_t width = picture_area().width;
    auto* line = static_cast<uint8_t*>(get_memory(uint16_t(3u * width + 3)));
    if (!line) return result_no_memory;
    result = write_picture_file(name, line, line + width);
    free_memory(line);
    report_save(result, name);
    return 0;
}
