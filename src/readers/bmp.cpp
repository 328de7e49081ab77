#include "readers/bmp.h"

#include "display/picture_info.h"
#include "readers/bmp_records.h"
#include "readers/decode_loop.h"
#include "readers/input.h"
#include "readers/refusal.h"
#include "shell/line_buffer.h"
#include "shell/messages.h"
#include "truecolour/convert.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// A component of 16- and 32-bit pixels: its bits in the pixel, and the 8-bit value of each
// through bit replication (5 bits abcde: abcdeabc), as the pixel is shown.
struct mask_field {
    uint32_t mask = 0;
    uint8_t shift = 0; // of its lowest bit
    uint8_t width = 0; // bits

    void set(uint32_t m) {
        mask = m;
        shift = width = 0;
        if (m == 0) return;
        while (!(m >> shift & 1))
            ++shift;
        while (shift + width < 32 && (m >> (shift + width) & 1))
            ++width;
    }

    uint8_t of(uint32_t pixel) const {
        if (width == 0) return 0;
        uint32_t v = (pixel & mask) >> shift;
        if (width >= 8) return uint8_t(v >> (width - 8));
        uint32_t out = 0;
        for (int at = 8 - width; at > -int(width); at -= width)
            out |= at >= 0 ? v << at : v >> -at;
        return uint8_t(out);
    }
};

struct bmp_reader {
    uint32_t data_offset = 0;
    uint32_t pixel_bytes = 0; // bytes of the pixels of a plain row in the file
    uint32_t padding = 0;     // zero bytes after them, to a multiple of 4
    uint16_t kept_bytes = 0;  // bytes of a plain row `line_buffer` keeps (the rest are passed over)
    uint16_t kept_pixels = 0; // pixels of a row `line_buffer` keeps
    uint8_t rle_bits = 0;     // 8 RLE8, 4 RLE4, 0 plain rows
    int16_t picture_ended = 0; // the end-of-picture code has come
    int16_t top_down = 0;      // the rows come top row first (a negative height)
    // 16- and 32-bit pixels: their bytes (2 or 4; 0 for the other depths) and their components,
    // fetched as blue, green, red.
    uint8_t masked_bytes = 0;
    mask_field blue, green, red;
};

bmp_reader bmp;

// ---- header pass ----------------------------------------------------------------------------

struct header_fields {
    uint16_t width = 0, height = 0, planes = 1, bits = 0, colours = 0, compression = 0;
};

int16_t read_colour_table(uint16_t colours, uint16_t entry_size) {
    uint8_t entries[256 * bmp_windows_entry];
    for (uint32_t done = 0; done < colours;) {
        auto count = uint16_t(std::min<uint32_t>(colours - done, 256));
        auto size = uint16_t(count * entry_size);
        if (read_direct(entries, size) != size)
            return refuse(result_file_error, "the BMP file ends inside its colour table");
        for (uint16_t i = 0; i < count && done + i < 256; ++i) {
            const uint8_t* e = entries + i * entry_size;
            uint8_t* p = picture_info.palette + (done + i) * 3;
            p[0] = e[2];
            p[1] = e[1];
            p[2] = e[0];
        }
        done += count;
    }
    return 0;
}

// The row sizes of plain rows by bits per pixel: pixels per byte and the bytes of a row.
void set_row_sizes(source_desc_record& s, uint16_t width, uint16_t bits) {
    s.pixels_per_byte = uint8_t(bits < 8 ? 8 / bits : 1);
    uint32_t bytes = bits < 8 ? (uint32_t(width) * bits + 7) / 8 : uint32_t(width) * (bits / 8);
    s.row_bytes = uint16_t(bytes);
    s.row_pixels = uint16_t(bytes * s.pixels_per_byte);
    bmp.pixel_bytes = bytes;
    bmp.padding = (4 - bytes % 4) % 4;
    bmp.kept_bytes = uint16_t(std::min<uint32_t>(bytes, line_room / s.pixels_per_byte));
    bmp.kept_pixels = uint16_t(std::min<uint32_t>(width, line_room));
}

// The name of an information header of `size` bytes in the description; nullptr for a size the
// reader does not take.
const char* header_name(uint32_t size) {
    switch (size) {
    case bmp_os2_header: return "OS/2 PM";
    case bmp_windows_header: return "Windows 3.0";
    case bmp_v2_header: return "Windows V2";
    case bmp_v3_header: return "Windows V3";
    case bmp_v4_header: return "Windows V4";
    case bmp_v5_header: return "Windows V5";
    default: return nullptr;
    }
}

// The components of 16- and 32-bit pixels: the masks of the header's fields past its first 40
// bytes (`extra`), or those after a 40-byte header, or the fixed ones without bit fields.
int16_t read_masks(const header_fields& h, uint32_t header_size, const uint8_t* extra) {
    bmp_masks_record masks{};
    const uint32_t* fixed = h.bits == 16 ? bmp_masks16 : bmp_masks32;
    uint32_t red = fixed[0], green = fixed[1], blue = fixed[2];
    if (h.compression == bmp_bitfields || h.compression == bmp_alpha_bitfields) {
        if (header_size > bmp_windows_header) {
            std::memcpy(&masks, extra, 12);
        } else {
            uint16_t size = h.compression == bmp_alpha_bitfields ? 16 : 12;
            if (read_direct(&masks, size) != size)
                return refuse(result_file_error, "the BMP file ends inside its bit-field masks");
        }
        red = le32(masks.red);
        green = le32(masks.green);
        blue = le32(masks.blue);
    }
    bmp.red.set(red);
    bmp.green.set(green);
    bmp.blue.set(blue);
    bmp.masked_bytes = uint8_t(h.bits / 8);
    return 0;
}

int16_t read_header() {
    bmp = bmp_reader{};
    bmp_file_record file;
    if (read_direct(&file, sizeof file) != sizeof file)
        return refuse(result_file_error, "the BMP file ends inside its file header");
    if (std::memcmp(file.signature, "BM", 2) != 0)
        return refuse_not_valid("no \"BM\" at the start of the BMP file");
    uint32_t header_size = le32(file.header_size);
    bool os2 = header_size == bmp_os2_header;
    const char* name = header_name(header_size);
    if (!name)
        return refuse(result_file_error, "a BMP information header of %u bytes is not read",
                      unsigned(header_size));

    header_fields h;
    uint8_t extra[bmp_largest_header - bmp_windows_header] = {};
    if (os2) {
        bmp_core_record core;
        if (read_direct(&core, sizeof core) != sizeof core)
            return refuse(result_file_error, "the BMP file ends inside its information header");
        h.width = le16(core.width);
        h.height = le16(core.height);
        h.bits = le16(core.bits);
        h.colours = uint16_t(1u << (h.bits & 31));
    } else {
        bmp_info_record info;
        auto extra_size = uint16_t(header_size - bmp_windows_header);
        if (read_direct(&info, sizeof info) != sizeof info ||
            read_direct(extra, extra_size) != extra_size)
            return refuse(result_file_error, "the BMP file ends inside its information header");
        h.width = uint16_t(le32(info.width));
        auto height = int32_t(le32(info.height));
        bmp.top_down = height < 0;
        h.height = uint16_t(bmp.top_down ? 0u - uint32_t(height) : uint32_t(height));
        h.planes = le16(info.planes);
        h.bits = le16(info.bits);
        h.compression = uint16_t(le32(info.compression));
        h.colours = uint16_t(le32(info.colours_used));
        if (h.colours == 0) h.colours = uint16_t(1u << (h.bits & 31));
    }
    bmp.data_offset = le32(file.data_offset);

    char planes[8];
    std::snprintf(planes, sizeof planes, "%u", unsigned(h.planes));
    const char* packing = "";
    if (h.compression == bmp_rle8 || h.compression == bmp_rle4) {
        packing = h.compression == bmp_rle8 ? " RLE8" : " RLE4";
        // The row fetch unpacks RLE8 for 8 bits a pixel and RLE4 otherwise.
        bmp.rle_bits = h.bits == 8 ? 8 : 4;
    }
    const char* depth = h.bits == 24   ? " 24 bit"
                        : h.bits == 16 ? " 16 bit"
                        : h.bits == 32 ? " 32 bit"
                                       : "";
    join_strings(picture_info.info_text, {name, packing, depth, " ", planes, " plane(s) Bitmap"});
    // Run-length rows hold 4- or 8-bit indexes only, bottom row first.
    bool masked = h.bits == 16 || h.bits == 32;
    bool plain_depth = h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 24 || masked;
    if (!plain_depth)
        return refuse(result_not_supported, "BMP with %u bits a pixel is not read",
                      unsigned(h.bits));
    if (bmp.rle_bits && h.bits != bmp.rle_bits)
        return refuse(result_not_supported, "BMP with run-length packed %u-bit pixels is not read",
                      unsigned(h.bits));
    if (bmp.rle_bits && bmp.top_down)
        return refuse(result_not_supported,
                      "BMP with run-length packed rows top row first is not read");
    if (masked && h.compression == bmp_jpeg)
        return refuse(result_not_supported, "BMP holding a JPEG picture is not read");
    if (masked && h.compression == bmp_png)
        return refuse(result_not_supported, "BMP holding a PNG picture is not read");
    if (masked) {
        int16_t r = read_masks(h, header_size, extra);
        if (r < 0) return r;
        // The fetched rows are 24-bit blue, green, red; a colour table is passed over.
        h.colours = 0;
    }

    picture_info.width = h.width;
    picture_info.height = h.height;
    source_desc_record& s = picture_info.source_desc;
    s.source_kind = source_bmp;
    s.rgb_order = blue_first;
    s.height = h.height;
    s.width = h.width;
    s.planes = uint8_t(h.planes);
    s.bits = uint8_t(h.bits);
    s.depth = uint8_t(h.bits * h.planes);
    s.bytes_pp = s.samples = uint8_t(masked ? 3 : (h.bits + 7) / 8);
    s.packing = bmp.rle_bits ? 1 : 0;
    set_row_sizes(s, h.width, h.bits);
    if (masked) {
        bmp.kept_pixels = uint16_t(std::min<uint32_t>(h.width, line_room / 3));
        s.row_pixels = uint16_t(std::min<uint32_t>(uint32_t(h.width) * 3, 0xFFFF));
    }

    picture_info.palette_kind = 0;
    if (h.colours != 0) {
        int16_t r = read_colour_table(h.colours, os2 ? bmp_os2_entry : bmp_windows_entry);
        if (r < 0) return r;
        // The palette holds at most 256 entries: the colours past them were passed over.
        picture_info.colours = std::min<uint16_t>(h.colours, 256);
        picture_info.palette_kind = 1;
        picture_info.load_palette = 1;
    } else {
        picture_info.colours = 0;
    }
    s.colour_mode = picture_info.palette_kind;
    s.palette_ref = picture_info.palette_kind ? picture_info.palette : nullptr;
    return int16_t(picture_info.palette_kind);
}

// ---- row fetch ------------------------------------------------------------------------------

// The reason of a row fetch that ran out of pixel data.
int16_t pixels_ended() {
    return refuse(result_file_error, "the BMP pixel data ends before the picture does");
}

int16_t fetch_plain(source_desc_record& s) {
    if (!read_bytes(s.row_buffer, bmp.kept_bytes)) return pixels_ended();
    if (!skip(bmp.pixel_bytes - bmp.kept_bytes)) return pixels_ended();
    skip(bmp.padding); // a last row may go without its padding
    unpack_pixels(s.row_buffer, bmp.kept_bytes, s.pixels_per_byte);
    return int16_t(std::min<uint32_t>(uint32_t(bmp.kept_bytes) * s.pixels_per_byte, 0x7FFF));
}

// A row of 16- or 32-bit pixels, each turned into blue, green, red through the masks.
int16_t fetch_masked(source_desc_record& s) {
    uint8_t* out = s.row_buffer;
    uint8_t raw[4];
    for (uint16_t x = 0; x < bmp.kept_pixels; ++x, out += 3) {
        if (!read_bytes(raw, bmp.masked_bytes)) return pixels_ended();
        uint32_t pixel = bmp.masked_bytes == 2 ? le16(raw) : le32(raw);
        out[0] = bmp.blue.of(pixel);
        out[1] = bmp.green.of(pixel);
        out[2] = bmp.red.of(pixel);
    }
    if (!skip(bmp.pixel_bytes - uint32_t(bmp.kept_pixels) * bmp.masked_bytes))
        return pixels_ended();
    skip(bmp.padding); // a last row may go without its padding
    return int16_t(std::min<uint32_t>(uint32_t(bmp.kept_pixels) * 3, 0x7FFF));
}

// The run-length row being assembled: pixels go to the row buffer up to what it keeps; the
// column stops at the row's width (pixels past it are dropped).
struct rle_row {
    uint8_t* row;
    uint16_t width;
    uint16_t kept;
    uint16_t x = 0;

    void put(uint8_t pixel) {
        if (x < kept) row[x] = pixel;
        if (x < width) ++x;
    }
};

// n pixels from the next bytes of the file (RLE8: one a byte; RLE4: two a byte, high nibble
// first), then the padding to an even number of bytes: false when the file ended.
bool literal_pixels(rle_row& r, uint8_t n) {
    uint16_t bytes = bmp.rle_bits == 8 ? n : uint16_t((n + 1) / 2);
    int b = 0;
    for (uint16_t i = 0; i < n; ++i) {
        if (bmp.rle_bits == 8 || i % 2 == 0) {
            b = next_byte();
            if (b < 0) return false;
        }
        r.put(bmp.rle_bits == 8 ? uint8_t(b) : i % 2 ? uint8_t(b & 0x0F) : uint8_t(b >> 4));
    }
    if (bytes % 2) next_byte();
    return true;
}

int16_t fetch_rle(source_desc_record& s) {
    if (bmp.picture_ended) return 0;
    rle_row r{s.row_buffer, s.width, bmp.kept_pixels};
    std::memset(r.row, 0, r.kept);
    uint16_t first = 0; // the pixels before it stay undrawn
    for (;;) {
        int n = next_byte();
        int v = next_byte();
        if (v < 0) return pixels_ended();
        if (n > 0) {
            for (int i = 0; i < n; ++i)
                r.put(bmp.rle_bits == 8 ? uint8_t(v) : i % 2 ? uint8_t(v & 0x0F) : uint8_t(v >> 4));
            continue;
        }
        if (v == bmp_end_of_line || v == bmp_end_of_picture) {
            bmp.picture_ended = v == bmp_end_of_picture;
            row_first_pixel = first;
            return int16_t(std::max<uint16_t>(r.kept, 1));
        }
        if (v == bmp_delta) {
            int dx = next_byte();
            int dy = next_byte();
            if (dy < 0) return pixels_ended();
            // The row so far is drawn now; decoding goes on dx pixels right and dy rows up.
            put_row_part(first, r.x);
            r.x = uint16_t(std::min<uint32_t>(uint32_t(r.x) + uint32_t(dx), r.width));
            if (dy >= s.rows_left) {
                // Above the picture's top row: nothing more to draw.
                s.rows_left = 1;
                return 0;
            }
            s.rows_left = uint16_t(s.rows_left - dy);
            s.current_row = uint16_t(s.current_row - dy);
            std::memset(r.row, 0, r.kept);
            first = r.x;
            continue;
        }
        if (!literal_pixels(r, uint8_t(v))) return pixels_ended();
    }
}

int16_t fetch_bmp_row(source_desc_record& s) {
    if (s.first_call) {
        s.first_call = 0;
        fill_buffer();
    }
    if (bmp.masked_bytes) return fetch_masked(s);
    return bmp.rle_bits ? fetch_rle(s) : fetch_plain(s);
}

int16_t decode(uint16_t destination, int16_t to_memory) {
    source_desc_record& s = picture_info.source_desc;
    s.current_row = bmp.top_down ? 0 : uint16_t(s.height - 1);
    s.row_step = int8_t(bmp.top_down ? 1 : -1);
    bmp.picture_ended = 0;
    auto start = int32_t(std::min<uint32_t>(bmp.data_offset, INT32_MAX));
    return decode_rows(destination, to_memory, start, fetch_end::not_positive);
}

} // namespace

int16_t read_bmp(int16_t pass, uint16_t destination, int16_t to_memory) {
    register_row_fetch(source_bmp, fetch_bmp_row);
    if (pass == 0) return read_header();
    return decode(destination, to_memory);
}

void reset_bmp() {
    bmp = bmp_reader{};
}
