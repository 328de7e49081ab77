// The Pictor writer: the picture on the screen as a Pictor / PC Paint file, bottom row first:
// one byte a pixel on the 256-colour screens; on the 16-colour ones, as the user chooses, four
// bit planes one after the other (Pictor) or two pixels a byte (PC Paint).  The rows are
// collected into blocks, each run-length packed with a marker byte of its own; the number of
// blocks is put in at the end.

#include "writers/writers.h"

#include "display/display_state.h"
#include "display/picture_info.h"
#include "display/screen_palette.h"
#include "readers/pictor_records.h"
#include "shell/dos_calls.h"
#include "shell/line_buffer.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "shell/work.h"
#include "truecolour/convert.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint16_t pictor_work_limit = 10000;
constexpr uint16_t collect_size = 10000;   // the collecting buffer
constexpr uint16_t block_threshold = 8000; // a block goes out once this much is collected
// A block of n bytes packs into at most n + 2 n / 256 bytes: only the marker's own bytes grow
// (one of them takes three), and the marker is the least frequent value.
constexpr uint16_t packed_room = sizeof(pictor_block_record) + collect_size + collect_size / 128;
constexpr uint16_t ega_palette_bytes = 16;
constexpr uint16_t sixteen_rgb_bytes = 48;
constexpr uint16_t narrowest_planes = 8;  // plane rows of at least one byte
constexpr uint16_t narrowest_nibbles = 2; // nibble rows of at least one byte

enum class pictor_form : uint8_t {
    bytes,   // one byte a pixel (256 colours)
    planes,  // four bit planes, all rows of plane 0 first (Pictor, 16 colours)
    nibbles, // two pixels a byte, the left one in the high nibble (PC Paint)
};

struct pictor_layout {
    pictor_form form = pictor_form::bytes;
    uint16_t width = 0; // of the file
    uint16_t rows = 0;
    // Pixels of a row from the row source's left edge that show the picture: those up to the
    // width of the file past them are written in colour 0.
    uint16_t shown = 0;
    uint8_t plane_info = 0;
    uint8_t video_mode = 0;
    uint16_t palette_type = 0;
    uint16_t palette_length = 0;
    uint8_t palette[palette_bytes] = {};
};

// The collecting buffer and the block packed from it, one near block.
struct block_output {
    uint8_t* collected = nullptr;
    uint8_t* block = nullptr;
    uint16_t fill = 0;
    uint16_t blocks = 0; // written so far
};

// The run marker of a block: the value that occurs least often, the lowest of them on a tie;
// a value that does not occur at all is taken at once.
uint8_t choose_marker(const uint8_t* bytes, uint16_t count) {
    uint16_t counts[256] = {};
    for (uint16_t i = 0; i < count; ++i)
        ++counts[bytes[i]];
    uint8_t marker = 0;
    for (uint16_t v = 0; v < 256; ++v) {
        if (counts[v] == 0) return uint8_t(v);
        if (counts[v] < counts[marker]) marker = uint8_t(v);
    }
    return marker;
}

// `count` bytes packed into `block` behind its header: a run of three or more, or of the marker
// value, is the marker, the length and the value (a length above 255 as 0 and a 16-bit length);
// shorter runs are the bytes themselves.  The bytes of the block with its header.
uint16_t pack_block(const uint8_t* bytes, uint16_t count, uint8_t* block) {
    uint8_t marker = choose_marker(bytes, count);
    uint8_t* out = block + sizeof(pictor_block_record);
    for (uint16_t at = 0; at < count;) {
        uint8_t v = bytes[at];
        uint16_t run = 1;
        while (at + run < count && bytes[at + run] == v)
            ++run;
        at = uint16_t(at + run);
        if (run > 255) {
            *out++ = marker;
            *out++ = 0;
            put_le16(out, run);
            out += 2;
            *out++ = v;
        } else if (run >= 3 || v == marker) {
            *out++ = marker;
            *out++ = uint8_t(run);
            *out++ = v;
        } else {
            out = std::fill_n(out, run, v);
        }
    }
    auto size = uint16_t(out - block);
    pictor_block_record header{};
    put_le16(header.block_size, size);
    put_le16(header.unpacked_size, count);
    header.run_marker = marker;
    std::memcpy(block, &header, sizeof header);
    return size;
}

// What is collected as one packed block into the file (nothing when nothing is): 0, or -3.
int16_t emit_block(block_output& o) {
    if (o.fill == 0) return 0;
    uint16_t size = pack_block(o.collected, o.fill, o.block);
    o.fill = 0;
    ++o.blocks;
    return put_output(o.block, size, pictor_work_limit);
}

// Bytes of pixel data into the collecting buffer, a block going out once it holds enough (or
// before the bytes when they would not fit): 0, or -3.
int16_t collect(block_output& o, const uint8_t* bytes, uint16_t count) {
    if (uint32_t(o.fill) + count > collect_size && emit_block(o) < 0) return result_file_error;
    std::memcpy(o.collected + o.fill, bytes, count);
    o.fill = uint16_t(o.fill + count);
    return o.fill >= block_threshold ? emit_block(o) : 0;
}

// The file's form, size and palette for the picture on the screen (its row source made).
pictor_layout layout_for(pictor_form form) {
    shown_area a = picture_area();
    screen_source();
    const source_desc_record& s = picture_info.source_desc;
    pictor_layout l;
    l.form = form;
    l.rows = s.height;
    uint8_t colours[palette_bytes];
    screen_colours(colours);
    if (form == pictor_form::bytes) {
        l.width = l.shown = s.width;
        l.plane_info = pictor_one_byte_planes;
        l.video_mode = pictor_vga_256;
        l.palette_type = pictor_rgb_palette;
        l.palette_length = palette_bytes;
    } else {
        // The row source starts at the byte of the picture's left edge.
        l.shown = uint16_t(a.width + a.left % 8);
        if (form == pictor_form::planes) {
            // Whole bytes of each plane; a picture narrower than a byte is written one byte
            // wide (decoders refuse a width of 0), the columns past it in colour 0.
            l.width = std::max<uint16_t>(narrowest_planes, uint16_t(a.width & ~7));
            l.plane_info = pictor_four_bit_planes;
        } else {
            // Rows of whole bytes: decoders read the nibbles of all rows as one stream, so an
            // odd width would shift every row after the first.  The column gained is colour 0.
            l.width = std::max<uint16_t>(narrowest_nibbles, uint16_t((a.width + 1) & ~1));
            l.plane_info = pictor_nibble_plane;
        }
        bool rgb = form == pictor_form::planes && display_state.dac;
        l.video_mode = rgb ? pictor_vga_16 : pictor_ega_16;
        l.palette_type = rgb ? pictor_rgb_palette : pictor_ega_palette;
        l.palette_length = rgb ? sixteen_rgb_bytes : ega_palette_bytes;
    }
    if (l.palette_type == pictor_ega_palette) {
        ega_register_values(l.palette);
    } else {
        for (uint16_t i = 0; i < l.palette_length; ++i)
            l.palette[i] = uint8_t(colours[i] / 4);
    }
    return l;
}

int16_t write_head(const pictor_layout& l) {
    pictor_header_record h{};
    put_le16(h.signature, pictor_signature);
    put_le16(h.width, l.width);
    put_le16(h.height, l.rows);
    h.plane_info = l.plane_info;
    h.reserved = pictor_reserved_byte;
    h.video_mode = l.video_mode;
    put_le16(h.palette_type, l.palette_type);
    put_le16(h.palette_length, l.palette_length);
    const uint8_t no_blocks_yet[2] = {};
    if (put_output(&h, sizeof h, pictor_work_limit) < 0 ||
        put_output(l.palette, l.palette_length, pictor_work_limit) < 0 ||
        put_output(no_blocks_yet, sizeof no_blocks_yet, pictor_work_limit) < 0)
        return result_file_error;
    return 0;
}

// The rows from the bottom one up, once for each plane in the planar form, each plane ending
// its last block.
int16_t write_rows(const pictor_layout& l, block_output& o) {
    source_desc_record& s = picture_info.source_desc;
    uint16_t bottom = uint16_t(s.current_row + l.rows - 1);
    uint16_t plane_bytes = uint16_t(l.width / 8);
    std::vector<uint8_t> planes(l.form == pictor_form::planes ? 4u * plane_bytes : 0);
    uint8_t passes = l.form == pictor_form::planes ? 4 : 1;
    for (uint8_t p = 0; p < passes; ++p) {
        s.current_row = bottom;
        s.row_step = -1;
        for (uint16_t r = 0; r < l.rows; ++r) {
            int16_t got =
                next_screen_row(l.form == pictor_form::bytes ? class_index256 : class_index16, 0);
            if (got < 0) return got;
            if (l.shown < l.width) std::memset(line_buffer + l.shown, 0, l.width - l.shown);
            const uint8_t* bytes = line_buffer;
            uint16_t count = l.width;
            if (l.form == pictor_form::nibbles) {
                count = pack_pixels(line_buffer, l.width, 2);
            } else if (l.form == pictor_form::planes) {
                bytes_to_planes(line_buffer, planes.data(), l.width, 4);
                bytes = planes.data() + p * plane_bytes;
                count = plane_bytes;
            }
            if (collect(o, bytes, count) < 0) return result_file_error;
        }
        if (emit_block(o) < 0) return result_file_error;
    }
    return 0;
}

// The number of blocks at its place behind the palette, once the rest is in the file.
int16_t complete_block_count(const pictor_layout& l, const block_output& o) {
    if (flush_output() < 0) return result_file_error;
    uint8_t* count = save.work_buffer;
    put_le16(count, o.blocks);
    int32_t at = int32_t(sizeof(pictor_header_record) + l.palette_length);
    if (seek_file(save.output_file, at, 0) < 0 || write_file(save.output_file, count, 2) != 2)
        return result_file_error;
    return 0;
}

int16_t save_pictor(char* name, block_output& o) {
    int16_t result = begin_save(name, "PIC", pictor_work_limit);
    if (result != 0) return result;
    pictor_form form = pictor_form::bytes;
    if (!options.color256) {
        int16_t pictor = ask_writer_question(3, "Do you want a Pictor file?  ");
        if (pictor == result_esc) return result_esc;
        form = pictor ? pictor_form::planes : pictor_form::nibbles;
    }
    packing_notice(form == pictor_form::nibbles ? "PC Paint" : "Pictor");
    result = create_output(name);
    if (result != 0) return result;
    pictor_layout l = layout_for(form);
    result = write_head(l);
    if (result == 0) result = write_rows(l, o);
    return result != 0 ? result : complete_block_count(l, o);
}

} // namespace

int16_t write_pictor(char* name) {
    if (refuse_direct_colours(name)) return 0;
    auto* buffers = static_cast<uint8_t*>(get_memory(collect_size + packed_room));
    if (!buffers) return result_no_memory;
    block_output o{buffers, buffers + collect_size};
    int16_t result = save_pictor(name, o);
    report_save(result, name);
    free_memory(buffers);
    return 0;
}
