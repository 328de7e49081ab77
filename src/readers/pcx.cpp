#include "readers/pcx.h"

#include "display/display_state.h"
#include "display/picture_info.h"
#include "display/screen_palette.h"
#include "readers/decode_loop.h"
#include "readers/input.h"
#include "readers/pcx_records.h"
#include "readers/refusal.h"
#include "shell/line_buffer.h"
#include "shell/messages.h"
#include "truecolour/convert.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The run being unpacked.
struct pcx_reader {
    uint8_t run_count = 0;
    uint8_t run_value = 0;
};

pcx_reader pcx;

// ---- header pass ----------------------------------------------------------------------------

struct default_palette {
    uint16_t colours;
    uint8_t rgb[48];
};

const default_palette default_palettes[] = {
    {2, {0, 0, 0, 170, 170, 170}},
    {4, {0, 0, 0, 0, 170, 170, 170, 0, 0, 170, 170, 170}},
    {8, {0,   0, 0, 0,   0, 170, 0,   170, 0, 0,   170, 170,
         170, 0, 0, 170, 0, 170, 170, 85,  0, 170, 170, 170}},
    {16, {0,  0,   0,   0,   0,   168, 0,   168, 0,  0,   168, 168, 168, 0,   0,   168,
          0,  168, 168, 168, 0,   168, 168, 168, 84, 84,  84,  84,  84,  252, 84,  252,
          84, 84,  252, 252, 252, 84,  84,  252, 84, 252, 252, 252, 84,  252, 252, 252}},
};

// The layouts of bits and planes the row fetch unpacks: 1-bit planes, or one plane of 2, 4 or
// 8 bits, or three 8-bit planes.
bool shown_layout(uint8_t bits, uint8_t planes) {
    if (bits == 1) return planes <= 4;
    if (bits == 2 || bits == 4) return planes == 1;
    if (bits == 8) return planes == 1 || planes == 3;
    return false;
}

// A header palette of 48 zero bytes counts as missing, so read_header can fall back to the
// built-in colours.
bool header_palette_set(const pcx_header_record& h) {
    return std::any_of(std::begin(h.palette), std::end(h.palette), [](uint8_t b) { return b; });
}

// The 256-colour palette at the end of a version 5 file, behind its marker byte.
bool read_end_palette() {
    // Origin 2 is the file's end: 1 + 768 = 769 bytes back lies the marker. The palette is written
    // only after the marker matched, so a file without it keeps the header's colours.
    if (seek_direct(-int32_t(pcx_end_palette_size), 2) < 0) return false;
    uint8_t marker = 0;
    if (read_direct(&marker, 1) != 1 || marker != pcx_palette_marker) return false;
    read_direct(picture_info.palette, 768);
    return true;
}

void append_number(unsigned n) {
    char text[8];
    std::snprintf(text, sizeof text, "%u", n);
    // Appends, so `info_text` must already hold a terminated string; read_header copies its first
    // word there before any number.
    std::strcat(picture_info.info_text, text);
}

int16_t read_header() {
    pcx = pcx_reader{};
    pcx_header_record h;
    if (read_direct(&h, pcx_header_used) != pcx_header_used)
        return refuse(result_file_error, "the PCX file ends inside its header");
    if (h.manufacturer != pcx_manufacturer)
        return refuse_not_valid("no PCX mark (10) in the first byte");
    uint8_t planes = h.planes ? h.planes : 1;

    source_desc_record& s = picture_info.source_desc;
    s.source_kind = source_pcx;
    s.rgb_order = red_first;
    s.height = uint16_t(le16(h.ymax) - le16(h.ymin) + 1);
    s.width = uint16_t(le16(h.xmax) - le16(h.xmin) + 1);
    s.bits = h.bits;
    s.pixels_per_byte = uint8_t(h.bits > 0 && h.bits < 8 ? 8 / h.bits : 1);
    s.planes = planes;
    s.depth = uint8_t(h.bits * planes);
    s.bytes_pp = s.samples = uint8_t((s.depth + 7) / 8);
    s.row_bytes = le16(h.bytes_per_line);
    s.row_pixels = uint16_t(planes * s.row_bytes);
    picture_info.width = s.width;
    picture_info.height = s.height;
    picture_info.colours = uint16_t(s.depth < 16 ? 1u << s.depth : 0);
    picture_info.palette_kind = 0;
    std::strcpy(picture_info.info_text, "ZSoft ");

    if (picture_info.colours == 0) {
        append_number(s.depth);
        std::strcat(picture_info.info_text, " bits with ");
        append_number(planes);
        std::strcat(picture_info.info_text, " planes");
    } else {
        bool found = header_palette_set(h);
        if (found) {
            std::memcpy(picture_info.palette, h.palette, sizeof h.palette);
            picture_info.load_palette = 1;
        }
        // Only a 256-colour picture has the palette at the end: the data of a 16-colour
        // version 5 file can hold the marker byte 769 bytes before its end.
        if (h.version == pcx_vga_version && picture_info.colours == 256 && read_end_palette()) {
            found = true;
            picture_info.load_palette = 1;
            std::strcat(picture_info.info_text, "VGA");
        }
        if (!found) {
            if (picture_info.colours == 256) {
                for (int i = 0; i < 256; ++i)
                    std::memset(picture_info.palette + i * 3, i, 3);
                picture_info.palette[4] = 255;
                std::strcat(picture_info.info_text, "grey");
            } else {
                // A picture without a palette of its own gets the standard colours of its
                // count (in every screen mode: an all-zero palette would show it black).
                std::memset(picture_info.palette, 0, sizeof h.palette);
                for (const default_palette& d : default_palettes)
                    if (d.colours == picture_info.colours)
                        std::memcpy(picture_info.palette, d.rgb, d.colours * 3u);
                std::strcat(picture_info.info_text, "EGA");
            }
        }
        std::strcat(picture_info.info_text, " with ");
        append_number(planes);
        std::strcat(picture_info.info_text, " plane(s)");
        picture_info.load_palette = 1;
        picture_info.palette_kind = picture_info.colours == 2 ? 0 : 1;
    }
    if (!shown_layout(h.bits, planes))
        return refuse(result_not_supported, "PCX with %u bits a pixel in %u planes is not read",
                      unsigned(h.bits), unsigned(planes));
    s.colour_mode = picture_info.palette_kind;
    s.palette_ref = picture_info.load_palette ? picture_info.palette : nullptr;
    return int16_t(picture_info.palette_kind);
}

// ---- row fetch ------------------------------------------------------------------------------

// The next unpacked byte; -1 when the file has ended.  A count of 0 is an empty run.
int unpacked_byte() {
    while (pcx.run_count == 0) {
        int b = next_byte();
        // Also passes on the -1 of a file that has ended. A data byte of 0xC0 or more can only
        // come from a run: 0xC1 0xF0 is one 0xF0, and 0xC5 0x07 is five bytes of 7.
        if (b < pcx_run) return b;
        pcx.run_count = uint8_t(b & pcx_count_mask);
        int v = next_byte();
        if (v < 0) return -1;
        pcx.run_value = uint8_t(v);
    }
    --pcx.run_count;
    return pcx.run_value;
}

// Unpacks codes straight from the input buffer, while it holds a whole code (two bytes), into
// bytes i, i + 1, ... of the `count` at `out` + i x `step` (all inside `line_room`) up to the
// last: the byte reached.  The rest of a run past the last byte is left in `pcx`.
template <size_t step>
uint16_t unpack_buffered(uint8_t* out, uint16_t i, uint16_t count) {
    if (input.count < 2) return i;
    const uint8_t* in = buffered_bytes();
    const uint8_t* p = in;
    const uint8_t* last = in + input.count - 1; // a code that starts before it is whole
    uint8_t* o = out + size_t(i) * step;
    uint8_t* end = out + size_t(count) * step;
    while (o < end && p < last) {
        uint8_t b = *p++;
        if (b < pcx_run) {
            *o = b;
            o += step;
            continue;
        }
        size_t n = b & pcx_count_mask;
        uint8_t value = *p++;
        size_t left = size_t(end - o) / step;
        if (n > left) {
            pcx.run_count = uint8_t(n - left);
            pcx.run_value = value;
            n = left;
        }
        if (step == 1 && n <= 8 && left >= 8) {
            uint64_t eight = value * 0x0101010101010101u; // a short run as one word
            std::memcpy(o, &eight, sizeof eight);
        } else {
            for (size_t k = 0; k < n; ++k)
                o[k * step] = value;
        }
        o += n * step;
    }
    if (p != in) take_buffered(uint16_t(p - in));
    return uint16_t(size_t(o - out) / step);
}

// `count` unpacked bytes to `out` + i x `step` while that stays inside `line_room`; the others
// are unpacked and dropped.  A row that fits goes whole codes at a time from the input buffer,
// a byte at a time where a code lies across two pieces of the file.  False when the file ended.
template <size_t step>
bool unpack_into(uint8_t* out, uint16_t count) {
    size_t room = size_t(line_buffer + line_room - out);
    bool fits = size_t(count - 1) * step < room;
    for (uint16_t i = 0; i < count; ++i) {
        if (fits && pcx.run_count == 0) {
            i = unpack_buffered<step>(out, i, count);
            if (i == count) break;
        }
        int b = unpacked_byte();
        if (b < 0) return false;
        if (size_t(i) * step < room) out[size_t(i) * step] = uint8_t(b);
    }
    return true;
}

// 1-bit planes: bit p of each pixel from plane p, the first pixel in the most significant bit.
bool unpack_planes(source_desc_record& s) {
    auto pixels = uint16_t(std::min<uint32_t>(s.width, line_room));
    std::memset(line_buffer, 0, pixels);
    for (uint8_t p = 0; p < s.planes; ++p) {
        for (uint16_t i = 0; i < s.row_bytes; ++i) {
            int b = unpacked_byte();
            if (b < 0) return false;
            for (int bit = 0; bit < 8; ++bit) {
                uint32_t at = uint32_t(i) * 8 + uint32_t(bit);
                if (at < pixels && (b & (0x80 >> bit)))
                    line_buffer[at] = uint8_t(line_buffer[at] | 1 << p);
            }
        }
    }
    return true;
}

int16_t fetch_pcx_row(source_desc_record& s) {
    if (s.first_call) {
        s.first_call = 0;
        fill_buffer();
    }
    pcx.run_count = 0;
    bool whole;
    if (s.bits == 1) {
        whole = unpack_planes(s);
    } else if (s.depth == 24) {
        whole = true;
        for (uint16_t p = 0; p < 3 && whole; ++p) {
            pcx.run_count = 0;
            whole = unpack_into<3>(line_buffer + p, s.row_bytes);
        }
    } else {
        // One plane of 2, 4 or 8 bits: packed pixels spread to a byte each.
        auto kept = uint16_t(std::min<uint32_t>(s.row_bytes, line_room / s.pixels_per_byte));
        whole = unpack_into<1>(line_buffer, s.row_bytes);
        unpack_pixels(line_buffer, kept, s.pixels_per_byte);
    }
    if (!whole) return refuse(result_file_error, "the PCX pixel data ends before the picture does");
    return int16_t(std::min<uint16_t>(s.row_bytes, 0x7FFF));
}

int16_t decode(uint16_t destination, int16_t to_memory) {
    source_desc_record& s = picture_info.source_desc;
    s.current_row = 0;
    s.row_step = 1;
    if (s.colour_mode != 3) s.colour_mode = 1;
    if (display_state.kind == 0 && s.depth > 4) s.palette_ref = working_palette;
    // With `not_positive`, both the -3 of a file that ended and a row of 0 bytes stop the loop.
    return decode_rows(destination, to_memory, pcx_data_offset, fetch_end::not_positive);
}

} // namespace

int16_t read_pcx(int16_t pass, uint16_t destination, int16_t to_memory) {
    register_row_fetch(source_pcx, fetch_pcx_row);
    if (pass == 0) return read_header();
    return decode(destination, to_memory);
}

void reset_pcx() {
    pcx = pcx_reader{};
}
