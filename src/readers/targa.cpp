#include "readers/targa.h"
#include "display/screen_messages.h"
#include "readers/refusal.h"

#include "readers/decode_loop.h"
#include "readers/input.h"
#include "readers/targa_expand.h"
#include "readers/targa_records.h"
#include "shell/line_buffer.h"
#include "shell/messages.h"
#include "shell/paths.h"
#include "truecolour/convert.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The header as read (the expansion's copy starts from it), and the packet being unpacked; it
// goes on across rows.
struct targa_reader {
    targa_header_record header = {};
    // 0 to 128; at 0 the next packed pixel begins with a new packet byte.
    uint8_t left = 0;   // pixels of the packet still to come
    uint8_t repeat = 0; // the packet repeats `value`
    uint8_t value[4] = {};
};

targa_reader targa;

// ---- header pass ----------------------------------------------------------------------------

// Entries of a colour map into the palette as red, green, blue: 15-bit entries (two bytes,
// bits 14-10 red, 9-5 green, 4-0 blue) or blue, green, red (and a fourth byte).
void store_entries(const uint8_t* entries, uint16_t count, uint16_t size, uint8_t* palette) {
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* e = entries + i * size;
        uint8_t* p = palette + i * 3;
        if (size == 2) {
            uint16_t w = le16(e);
            for (int k = 0; k < 3; ++k) {
                auto c = uint8_t(w >> (10 - 5 * k) & 0x1F);
                // The top bits are repeated at the bottom to reach the full range: 31 gives 248 |
                // 7 = 255, 16 gives 128 | 4 = 132.
                p[k] = uint8_t(c << 3 | c >> 2);
            }
        } else {
            p[0] = e[2];
            p[1] = e[1];
            p[2] = e[0];
        }
    }
}

bool shown_type(uint8_t type, uint8_t depth) {
    uint8_t kind = type & targa_kind_mask;
    // Types 1-3 and 9-11 get past this test; type 8 is turned away because it names no kind.
    if ((type & ~(targa_packed | targa_kind_mask)) != 0 || kind == 0) return false;
    if (kind == targa_true_colour) return depth == 15 || depth == 16 || depth == 24 || depth == 32;
    return depth == 1 || depth == 2 || depth == 4 || depth == 8;
}

int16_t read_header() {
    targa = targa_reader{};
    picture_info.rle_targa = 0;
    source_desc_record& s = picture_info.source_desc;
    s.source_kind = source_targa;
    s.rgb_order = blue_first;
    targa_header_record h;
    if (read_direct(&h, sizeof h) != sizeof h)
        return refuse(result_file_error, "the Targa file ends inside its header");
    targa.header = h;
    seek_direct(h.id_length, 1);

    uint16_t width = le16(h.width), height = le16(h.height);
    bool packed = h.image_type >= targa_packed;
    picture_info.width = s.width = width;
    picture_info.height = s.height = s.rows_left = height;
    if (width == 0 || h.depth == 0)
        return refuse_not_valid("a Targa header with no width or no depth");
    s.packing = packed;
    s.bits = s.depth = h.depth;
    s.pixels_per_byte = uint8_t(h.depth < 8 ? 8 / h.depth : 1);
    s.bytes_pp = s.samples = uint8_t((h.depth + 7) / 8);
    uint32_t row_pixels = uint32_t(s.bytes_pp) * width;
    uint32_t row_bytes = (row_pixels + s.pixels_per_byte - 1) / s.pixels_per_byte;
    s.row_pixels = uint16_t(row_pixels);
    s.row_bytes = uint16_t(row_bytes);
    s.scale_flag = 0;

    picture_info.palette_kind = 0;
    picture_info.colours = uint16_t(s.bytes_pp == 1 ? 1u << h.depth : 0);
    if (h.colour_map_type != 0) {
        uint16_t size = targa_entry_bytes(h.map_entry_bits);
        uint16_t length = le16(h.map_length);
        uint16_t kept = 0;
        if (size >= 2 && size <= 4 && s.bytes_pp == 1) {
            // The entries a palette holds; 8-bit pixels reach no further.
            kept = std::min<uint16_t>(length, 256);
            uint8_t entries[256 * 4];
            auto bytes = uint16_t(kept * size);
            if (read_direct(entries, bytes) != bytes)
                return refuse(result_file_error, "the Targa file ends inside its colour map");
            store_entries(entries, kept, size, picture_info.palette);
            picture_info.colours = kept;
            picture_info.palette_kind = 1;
        }
        seek_direct(int32_t(length - kept) * size, 1);
    }
    if ((h.image_type & targa_kind_mask) == targa_grey) {
        for (int i = 0; i < 256; ++i)
            std::memset(picture_info.palette + i * 3, i & ~3, 3);
        picture_info.palette_kind = 1;
    }
    picture_info.load_palette = 1;
    s.colour_mode = picture_info.palette_kind;
    s.palette_ref = picture_info.palette_kind ? picture_info.palette : nullptr;
    bool top_first = h.descriptor & targa_top_first;
    bool right_first = h.descriptor & targa_right_first;
    s.start_row = top_first ? 0 : uint16_t(height - 1);
    s.row_step = top_first ? 1 : -1;
    s.end_row = top_first ? height : uint16_t(-1);
    s.start_column = right_first ? uint16_t(width - 1) : 0;
    s.column_step = right_first ? -1 : 1;
    picture_info.rle_targa = targa_expand.packed = packed;

    char depth[8];
    std::snprintf(depth, sizeof depth, "%u", unsigned(h.depth));
    join_strings(picture_info.info_text, {packed ? "" : "un", "compressed Targa ", depth,
                                          h.colour_map_type ? " with a color map" : ""});
    if (!shown_type(h.image_type, h.depth))
        return refuse(result_not_supported,
                      "Targa of image type %u with %u bits a pixel is not read",
                      unsigned(h.image_type), unsigned(h.depth));
    return int16_t(picture_info.palette_kind);
}

// ---- row fetch ------------------------------------------------------------------------------

// The next pixel value of the file (`size` bytes) into `out`: false when the file ended.
bool next_pixel(bool packed, uint8_t size, uint8_t* out) {
    if (!packed) return read_bytes(out, size);
    if (targa.left == 0) {
        int h = next_byte();
        if (h < 0) return false;
        // 0x83 means 4 pixels of one value, 0x03 means 4 pixels with a value each.
        targa.left = uint8_t((h & targa_count_mask) + 1);
        targa.repeat = (h & targa_run) != 0;
        // The repeated value is read once here; the packet's pixels, even those in the next row,
        // are copied from it.
        if (targa.repeat && !read_bytes(targa.value, size)) return false;
    }
    --targa.left;
    if (targa.repeat) {
        std::memcpy(out, targa.value, size);
        return true;
    }
    return read_bytes(out, size);
}

} // namespace

int16_t targa_fetch_row(source_desc_record& s) {
    if (s.first_call) {
        s.first_call = 0;
        targa.left = 0;
        fill_buffer();
    }
    const uint8_t size = std::max<uint8_t>(s.bytes_pp, 1);
    // Rows under 8 bits a pixel are taken byte by byte and spread, then turned round.
    const bool spread = s.pixels_per_byte > 1;
    const uint32_t room = line_room / (spread ? s.pixels_per_byte : size);
    const bool backwards = s.column_step < 0 && !spread;
    // The pixels of a file row, or its bytes when they are spread.
    const uint32_t units = spread ? s.row_bytes : s.width;
    if (!s.packing && !spread && !backwards) {
        // Plain pixels from left to right: the row's pixels in reads of whole pixels, those past
        // `room` passed over.  A pixel the file ends inside is not stored, as pixel by pixel it
        // is not.
        static uint8_t taken[line_buffer_size];
        uint32_t stored = std::min(units, room);
        uint32_t wanted = stored * size;
        uint32_t got = 0;
        while (got < wanted) {
            auto piece = uint16_t(std::min<uint32_t>(wanted - got, sizeof taken / size * size));
            uint16_t read = read_up_to(taken, piece);
            std::memcpy(s.row_buffer + got, taken, read / size * size);
            got += read;
            if (read < piece) break;
        }
        if (got < wanted || !skip((units - stored) * size))
            return refuse(result_file_error, "the Targa pixel data ends before the picture does");
    } else {
        uint8_t unit[4];
        for (uint32_t i = 0; i < units; ++i) {
            if (!next_pixel(s.packing != 0, size, unit))
                return refuse(result_file_error,
                              "the Targa pixel data ends before the picture does");
            uint32_t column = backwards ? uint32_t(s.start_column) - i : i;
            if (column < room) std::memcpy(s.row_buffer + column * size, unit, size);
        }
    }
    uint32_t pixels = std::min<uint32_t>(s.width, room);
    if (spread) {
        pixels =
            std::min<uint32_t>(s.width, unpack_pixels(s.row_buffer, uint16_t(std::min(units, room)),
                                                      s.pixels_per_byte));
        if (s.column_step < 0) std::reverse(s.row_buffer, s.row_buffer + pixels);
    }
    if (s.scale_flag) {
        // Each byte times four, eight bytes a step: the bits shifted out of a byte are masked off.
        uint32_t bytes = std::min<uint32_t>(pixels * size, line_room);
        uint32_t i = 0;
        for (; i + 8 <= bytes; i += 8) {
            uint64_t eight = 0;
            std::memcpy(&eight, s.row_buffer + i, 8);
            eight = eight << 2 & 0xFCFCFCFCFCFCFCFCu;
            std::memcpy(s.row_buffer + i, &eight, 8);
        }
        for (; i < bytes; ++i)
            s.row_buffer[i] = uint8_t(s.row_buffer[i] * 4);
    }
    return int16_t(std::min<uint32_t>(pixels, 0x7FFF));
}

namespace {

int16_t decode(uint16_t destination, int16_t to_memory) {
    if (targa_expand.request && picture_info.rle_targa && write_targa_copy)
        return write_targa_copy();
    source_desc_record& s = picture_info.source_desc;
    s.current_row = s.start_row;
    return decode_rows(destination, to_memory, data_here, fetch_end::negative);
}

} // namespace

int16_t read_targa(int16_t pass, uint16_t destination, int16_t to_memory) {
    register_row_fetch(source_targa, targa_fetch_row);
    if (pass == 0) return read_header();
    return decode(destination, to_memory);
}

const targa_header_record& targa_file_header() {
    return targa.header;
}

void reset_targa() {
    targa = targa_reader{};
}
