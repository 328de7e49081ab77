#include "readers/tiff.h"

#include "display/display_state.h"
#include "display/picture_info.h"
#include "platform/memory.h"
#include "readers/decode_loop.h"
#include "readers/input.h"
#include "readers/lzw.h"
#include "readers/packbits.h"
#include "readers/refusal.h"
#include "readers/tiff_records.h"
#include "shell/dos_calls.h"
#include "shell/line_buffer.h"
#include "shell/messages.h"
#include "shell/work.h"
#include "truecolour/convert.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <zlib.h>

namespace {

// Values of source_desc packing.
constexpr uint16_t packing_unset = 0;
constexpr uint16_t packing_packbits = 1;
constexpr uint16_t packing_plain = 2;
constexpr uint16_t packing_lzw = 3;
constexpr uint16_t packing_deflate = 4;

constexpr uint16_t colour_mode_quantized = 3;

struct tiff_reader {
    int16_t big_endian = 0; // "MM"
    int16_t colour_map = 0; // the directory has a ColorMap
    uint32_t colour_map_offset = 0;
    uint16_t offset_count = 0; // entries of the strip offset table
    int16_t differenced = 0;   // Predictor 2: each sample is stored as the difference to the
                               // same sample of the pixel before
    packbits_stream packbits;  // the PackBits code of the row being fetched
    // The decoded rows of the current LZW strip (`stored_bytes` each), in a DOS block, for the
    // row fetch of a quantized picture.
    uint16_t stored_segment = 0;
    uint8_t* stored = nullptr;
    uint16_t stored_bytes = 0;
    int16_t tiled = 0; // the directory describes tiles, not strips
    // The zlib stream of the current Deflate strip; its state lives in DOS blocks.
    z_stream inflater{};
    bool inflating = false;
};

tiff_reader tiff;

uint16_t get16(const uint8_t* p) {
    return tiff.big_endian ? be16(p) : le16(p);
}

uint32_t get32(const uint8_t* p) {
    return tiff.big_endian ? be32(p) : le32(p);
}

void release_stored_strip() {
    if (tiff.stored_segment) dos_free(tiff.stored_segment);
    tiff.stored_segment = 0;
    tiff.stored = nullptr;
}

void end_inflater() {
    if (tiff.inflating) inflateEnd(&tiff.inflater);
    tiff.inflating = false;
}

void release_tables() {
    release_stored_strip();
    end_inflater();
    source_desc_record& s = picture_info.source_desc;
    free_memory(s.strip_offsets);
    free_memory(s.strip_byte_counts);
    s.strip_offsets = nullptr;
    s.strip_byte_counts = nullptr;
}

// ---- header pass ----------------------------------------------------------------------------

// The first value of an entry, cut to 16 bits.
uint16_t entry_value(const tiff_entry_record& e) {
    switch (get16(e.type)) {
    case tiff_byte: return e.value[0];
    case tiff_long: return uint16_t(get32(e.value));
    default: return get16(e.value);
    }
}

// The entry's `bytes` bytes of values: in its value field when they fit there, else at the
// offset it holds.  False on a short read.
bool entry_values(const tiff_entry_record& e, uint8_t* out, uint16_t bytes) {
    if (bytes <= sizeof e.value) {
        std::memcpy(out, e.value, bytes);
        return true;
    }
    if (seek_direct(int32_t(get32(e.value)), 0) < 0) return false;
    return read_direct(out, bytes) == bytes;
}

// The first of the entry's 16-bit values (BitsPerSample gives one for each sample).
int16_t first_short(const tiff_entry_record& e, uint16_t& value) {
    if (get32(e.count) <= 1) {
        value = entry_value(e);
        return 0;
    }
    uint8_t raw[2];
    if (get32(e.count) <= 2) {
        std::memcpy(raw, e.value, 2);
    } else {
        if (seek_direct(int32_t(get32(e.value)), 0) < 0 || read_direct(raw, 2) != 2)
            return refuse(result_file_error, "a TIFF field's values lie past the end of the file");
    }
    value = get16(raw);
    return 0;
}

// A table of 32-bit values (strip offsets, strip byte counts) from a LONG or SHORT entry, in a
// near block of its own: 0, -3 on a short read, -5 without memory.
int16_t read_table(const tiff_entry_record& e, uint32_t*& table, uint16_t& count) {
    free_memory(table);
    table = nullptr;
    count = 0;
    uint32_t n = get32(e.count);
    if (n == 0) return 0;
    if (n > 0xFFFF / 4)
        return refuse(result_no_memory, "a TIFF strip table of %u entries does not fit in memory",
                      unsigned(n));
    table = static_cast<uint32_t*>(get_memory(uint16_t(n * 4)));
    if (!table) return refuse(result_no_memory, "no memory for a TIFF strip table");
    count = uint16_t(n);
    uint16_t size = get16(e.type) == tiff_long ? 4 : 2;
    auto* raw = reinterpret_cast<uint8_t*>(table);
    if (!entry_values(e, raw, uint16_t(n * size)))
        return refuse(result_file_error, "a TIFF strip table lies past the end of the file");
    // Widened in place from the last value to the first.
    for (uint32_t i = n; i-- > 0;)
        table[i] = size == 4 ? get32(raw + i * 4) : get16(raw + i * 2);
    return 0;
}

// -7 with its reason for a compression the reader does not decode, else 0.
int16_t compression_refused(uint16_t compression) {
    switch (compression) {
    case tiff_compression_unset:
    case tiff_plain:
    case tiff_lzw:
    case tiff_packbits:
    case tiff_deflate:
    case tiff_deflate_old: return 0;
    case tiff_ccitt_rle:
    case tiff_group3:
    case tiff_group4:
        return refuse(result_not_supported, "TIFF with CCITT fax compression (%s) is not read",
                      compression == tiff_group4   ? "Group 4"
                      : compression == tiff_group3 ? "Group 3"
                                                   : "modified Huffman");
    case tiff_old_jpeg:
    case tiff_jpeg: return refuse(result_not_supported, "TIFF with JPEG compression is not read");
    default:
        return refuse(result_not_supported, "TIFF with compression %u is not read",
                      unsigned(compression));
    }
}

struct directory_fields {
    uint16_t bits = 1;
    uint16_t samples = 1;
    uint16_t planar = tiff_chunky;
    uint16_t compression = tiff_plain;
    uint16_t photometric = tiff_white_is_zero;
    uint16_t rows_per_strip = 0;
    uint16_t predictor = tiff_no_prediction;
};

int16_t read_entry(const tiff_entry_record& e, directory_fields& f) {
    source_desc_record& s = picture_info.source_desc;
    uint16_t unused = 0;
    switch (get16(e.tag)) {
    case tiff_image_width: picture_info.width = entry_value(e); return 0;
    case tiff_image_length: picture_info.height = entry_value(e); return 0;
    case tiff_bits_per_sample: return first_short(e, f.bits);
    case tiff_compression:
        f.compression = entry_value(e);
        return compression_refused(f.compression);
    case tiff_photometric: f.photometric = entry_value(e); return 0;
    case tiff_strip_offsets: return read_table(e, s.strip_offsets, tiff.offset_count);
    case tiff_samples_per_pixel: f.samples = uint8_t(entry_value(e)); return 0;
    case tiff_rows_per_strip: f.rows_per_strip = entry_value(e); return 0;
    case tiff_strip_byte_counts: return read_table(e, s.strip_byte_counts, unused);
    case tiff_planar_configuration: f.planar = entry_value(e); return 0;
    case tiff_predictor: f.predictor = entry_value(e); return 0;
    case tiff_tile_width:
    case tiff_tile_offsets: tiff.tiled = 1; return 0;
    case tiff_colour_map:
        tiff.colour_map = 1;
        tiff.colour_map_offset = get32(e.value);
        return 0;
    default: return 0;
    }
}

// Reads the first directory's entries into `f` (and the tables into `source_desc`).
int16_t read_directory(uint32_t offset, directory_fields& f) {
    uint8_t raw[2];
    if (seek_direct(int32_t(offset), 0) < 0 || read_direct(raw, 2) != 2)
        return refuse(result_file_error, "the TIFF directory lies past the end of the file");
    uint32_t size = uint32_t(get16(raw)) * sizeof(tiff_entry_record);
    if (size == 0) return 0;
    if (size > 0xFFFF)
        return refuse(result_no_memory, "a TIFF directory of %u entries does not fit in memory",
                      unsigned(get16(raw)));
    auto* entries = static_cast<tiff_entry_record*>(get_memory(uint16_t(size)));
    if (!entries) return refuse(result_no_memory, "no memory for the TIFF directory");
    int16_t result = 0;
    if (read_direct(entries, uint16_t(size)) != int32_t(size))
        result = refuse(result_file_error, "the TIFF file ends inside its directory");
    for (uint32_t i = 0; result == 0 && i < size / sizeof(tiff_entry_record); ++i)
        result = read_entry(entries[i], f);
    free_memory(entries);
    return result;
}

// What the decode pass can draw: one sample of 1, 2, 4 or 8 bits, or 8-bit red, green, blue
// (and a fourth sample that is passed over); horizontal differencing of 8-bit samples only.
// 0, or -7 with the reason.
int16_t undrawable(const directory_fields& f) {
    bool depth = f.bits == 1 || f.bits == 2 || f.bits == 4 || f.bits == 8;
    if (!depth)
        return refuse(result_not_supported, "TIFF with %u bits a sample is not read",
                      unsigned(f.bits));
    if (f.predictor != tiff_no_prediction && f.predictor != tiff_horizontal_differencing)
        return refuse(result_not_supported, "TIFF with predictor %u is not read",
                      unsigned(f.predictor));
    if (f.predictor == tiff_horizontal_differencing && f.bits != 8)
        return refuse(result_not_supported,
                      "TIFF with the horizontal predictor on %u-bit samples is not read",
                      unsigned(f.bits));
    if (f.samples == 1) return 0;
    if (f.samples != 3 && f.samples != 4)
        return refuse(result_not_supported, "TIFF with %u samples a pixel is not read",
                      unsigned(f.samples));
    if (f.bits != 8 || f.photometric != tiff_rgb)
        return refuse(result_not_supported,
                      "TIFF with %u samples a pixel of photometric interpretation %u is not read",
                      unsigned(f.samples), unsigned(f.photometric));
    return 0;
}

// The palette from the colour map: three tables of `colours` 16-bit values, red, green, blue;
// the high byte of each is the component.
int16_t read_colour_map(uint16_t colours) {
    auto size = uint16_t(colours * 6);
    auto* map = static_cast<uint8_t*>(get_memory(size));
    if (!map) return refuse(result_no_memory, "no memory for the TIFF colour map");
    int16_t result = 0;
    if (seek_direct(int32_t(tiff.colour_map_offset), 0) < 0 || read_direct(map, size) != size) {
        result = refuse(result_file_error, "the TIFF colour map lies past the end of the file");
    } else {
        for (uint16_t i = 0; i < colours; ++i)
            for (int c = 0; c < 3; ++c)
                picture_info.palette[i * 3 + c] = uint8_t(get16(map + (c * colours + i) * 2) >> 8);
    }
    free_memory(map);
    return result;
}

// Grey levels 0 to 255 (photometric 1), or 255 to 0 (photometric 0).
void grey_ramp(uint16_t colours, bool white_is_zero) {
    auto step = uint16_t(255 / (colours - 1));
    for (uint16_t i = 0; i < colours; ++i) {
        auto level = uint8_t(i * step);
        std::memset(picture_info.palette + i * 3, white_is_zero ? 255 - level : level, 3);
    }
}

// The sizes of a fetched row; false when a row's bytes pass 16 bits.
bool set_sizes(const directory_fields& f) {
    source_desc_record& s = picture_info.source_desc;
    s.depth = s.bits = uint8_t(f.samples * f.bits);
    s.pixels_per_byte = uint8_t(s.depth < 8 && s.depth > 0 ? 8 / s.depth : 1);
    s.bytes_pp = uint8_t((s.depth + 7) / 8);
    uint32_t pixels = uint32_t(s.bytes_pp) * picture_info.width;
    uint32_t bytes = (pixels + s.pixels_per_byte - 1) / s.pixels_per_byte;
    if (bytes > 0xFFFF) return false;
    s.row_bytes = uint16_t(bytes);
    s.row_pixels = uint16_t(std::min<uint32_t>(bytes * s.pixels_per_byte, 0xFFFF));
    return true;
}

int16_t read_header() {
    release_tables();
    tiff = tiff_reader{};
    tiff_header_record h;
    if (read_direct(&h, sizeof h) != sizeof h)
        return refuse(result_file_error, "the TIFF file ends inside its header");
    tiff.big_endian = std::memcmp(h.byte_order, "MM", 2) == 0;
    if (get16(h.magic) != tiff_magic)
        return refuse_not_valid("no TIFF number 42 after the byte order (II or MM)");

    directory_fields f;
    picture_info.colours = 0;
    picture_info.palette_kind = 0;
    int16_t result = read_directory(get32(h.directory), f);
    if (result < 0) return result;
    if (tiff.tiled) return refuse(result_not_supported, "TIFF in tiles is not read");

    source_desc_record& s = picture_info.source_desc;
    uint16_t height = picture_info.height;
    if (f.rows_per_strip < 1 || f.rows_per_strip > height) f.rows_per_strip = height;
    s.rows_per_strip = f.rows_per_strip;
    s.strips = height ? uint16_t((height + f.rows_per_strip - 1) / f.rows_per_strip) : 0;

    if (f.planar == tiff_chunky) {
        result = undrawable(f);
        if (result < 0) return result;
        picture_info.colours = f.samples > 1 ? 0 : uint16_t(1u << f.bits);
        if (picture_info.colours && tiff.colour_map) {
            result = read_colour_map(picture_info.colours);
            if (result < 0) return result;
            picture_info.palette_kind = 1;
        } else if (picture_info.colours && f.photometric <= tiff_black_is_zero) {
            grey_ramp(picture_info.colours, f.photometric == tiff_white_is_zero);
            picture_info.palette_kind = 1;
        }
    }
    if (!set_sizes(f))
        return refuse(result_not_supported, "a TIFF row of more than 65535 bytes is not read");

    tiff.differenced = f.predictor == tiff_horizontal_differencing;
    picture_info.compression = f.compression;
    picture_info.code_size = f.bits;
    picture_info.samples = f.samples;
    s.source_kind = source_tiff;
    // Every configuration but 1 stays apart from 1 (257 is not chunky).
    s.planes = uint8_t(std::min<uint16_t>(f.planar, 255));
    s.samples = uint8_t(f.samples);
    s.photometric = f.photometric;
    s.rgb_order = red_first;
    s.source_class = picture_info.colours == 0 ? class_rgb24 : class_index256;
    switch (f.compression) {
    case tiff_compression_unset: s.packing = packing_unset; break;
    case tiff_packbits: s.packing = packing_packbits; break;
    case tiff_lzw: s.packing = packing_lzw; break;
    case tiff_deflate:
    case tiff_deflate_old: s.packing = packing_deflate; break;
    default: s.packing = packing_plain; break;
    }

    char planes[8];
    std::snprintf(planes, sizeof planes, "%u", unsigned(f.planar));
    join_strings(picture_info.info_text, {"TIFF ",
                                          picture_info.colours == 0 ? "24 bit "
                                          : tiff.colour_map         ? "color map "
                                                                    : "",
                                          planes, " plane",
                                          f.compression == tiff_lzw      ? " LZW compressed"
                                          : s.packing == packing_deflate ? " Deflate compressed"
                                                                         : "",
                                          " image "});

    picture_info.load_palette = 1;
    s.translate = uint8_t(tiff.colour_map);
    s.colour_mode = picture_info.palette_kind;
    s.palette_ref = picture_info.palette_kind ? picture_info.palette : nullptr;
    return int16_t(picture_info.palette_kind);
}

// ---- decode pass ----------------------------------------------------------------------------

// The first `bytes` bytes of a row of 8-bit samples from their differences (Predictor 2).
void undo_differencing(uint8_t* row, uint16_t bytes) {
    uint16_t step = std::max<uint16_t>(picture_info.samples, 1);
    for (uint16_t i = step; i < bytes; ++i)
        row[i] = uint8_t(row[i] + row[i - step]);
}

// The put of the hook that keeps an LZW strip's rows (decoded from row 0 on) for the row fetch.
int16_t store_row(uint16_t, uint16_t y, uint16_t bytes, uint16_t) {
    auto kept = std::min(bytes, tiff.stored_bytes);
    std::memcpy(tiff.stored + uint32_t(y) * tiff.stored_bytes, line_buffer, kept);
    return 0;
}

// zlib's memory: DOS blocks.
voidpf dos_block(voidpf, uInt items, uInt size) {
    uint64_t paragraphs = (uint64_t(items) * size + 15) / 16;
    uint16_t segment = 0;
    if (paragraphs == 0 || paragraphs > 0xFFFF || dos_allocate(uint16_t(paragraphs), segment) != 0)
        return Z_NULL;
    return pc::memory_view(pc::linear(segment, 0), size_t(paragraphs) * 16);
}

void free_dos_block(voidpf, voidpf block) {
    auto offset = size_t(static_cast<uint8_t*>(block) - pc::memory_view(0, 1));
    dos_free(uint16_t(offset / 16));
}

// The inflater for the strips of a Deflate picture: 0, or -5 without the memory it needs.
int16_t start_inflater() {
    end_inflater();
    tiff.inflater = z_stream{};
    tiff.inflater.zalloc = dos_block;
    tiff.inflater.zfree = free_dos_block;
    if (inflateInit(&tiff.inflater) != Z_OK)
        return refuse(result_no_memory, "no memory for the Deflate decoder of the TIFF file");
    tiff.inflating = true;
    return 0;
}

// The next `count` bytes of the current strip's zlib stream into `out` (nullptr: passed over),
// taking the stream from `input_buffer`: 0, or -3 with the reason when the stream or the file
// ends first or the stream is damaged.
int16_t inflate_bytes(uint8_t* out, uint16_t count) {
    uint8_t scrap[256];
    z_stream& z = tiff.inflater;
    while (count > 0) {
        if (input.count == 0 && fill_buffer() == 0)
            return refuse(result_file_error, "the TIFF file ends inside a Deflate strip");
        auto wanted = uint16_t(out ? count : std::min<uint16_t>(count, sizeof scrap));
        z.next_in = input_buffer + input.cursor;
        z.avail_in = input.count;
        z.next_out = out ? out : scrap;
        z.avail_out = wanted;
        int state = inflate(&z, Z_NO_FLUSH);
        auto used = uint16_t(input.count - z.avail_in);
        auto made = uint16_t(wanted - z.avail_out);
        input.cursor = uint16_t(input.cursor + used);
        input.count = uint16_t(input.count - used);
        count = uint16_t(count - made);
        if (out) out += made;
        if (state == Z_STREAM_END && count > 0)
            return refuse(result_file_error, "a Deflate strip of the TIFF file ends inside a row");
        if (state != Z_OK && state != Z_STREAM_END)
            return refuse(result_file_error, "a Deflate strip of the TIFF file is damaged (%s)",
                          z.msg ? z.msg : "no more data");
    }
    return 0;
}

// Puts the file at the start of strip `strip`: false when the strip table has no such strip or
// the strip has no byte in the file.
bool start_strip(uint16_t strip) {
    const source_desc_record& s = picture_info.source_desc;
    if (strip >= tiff.offset_count) return false;
    if (seek_direct(int32_t(s.strip_offsets[strip]), 0) < 0) return false;
    tiff.packbits = packbits_stream{};
    if (tiff.inflating) inflateReset(&tiff.inflater);
    return fill_buffer() != 0;
}

// The strip that starts at picture row `y` decoded into the stored rows: 0, or lzw_decode's
// error.  Rows the codes do not reach are 0.
int16_t decode_stored_strip(uint16_t y) {
    const source_desc_record& s = picture_info.source_desc;
    picture_info.image_height = std::min<uint16_t>(s.rows_per_strip, uint16_t(s.height - y));
    picture_info.interlaced = 0;
    std::memset(tiff.stored, 0, uint32_t(s.rows_per_strip) * tiff.stored_bytes);
    int16_t result =
        lzw_decode(0, 0, picture_info.width, 1, row_hook{store_row, tiff.stored_bytes});
    return result < 0 ? result : 0;
}

// A DOS block for the rows of one LZW strip: false when there is no room for it.
bool hold_stored_strip() {
    const source_desc_record& s = picture_info.source_desc;
    tiff.stored_bytes = uint16_t(std::min<uint32_t>(s.row_bytes, tiff_row_room()));
    uint32_t paragraphs = (uint32_t(s.rows_per_strip) * tiff.stored_bytes + 15) / 16;
    uint16_t segment = 0;
    if (paragraphs == 0 || paragraphs > 0xFFFF || dos_allocate(uint16_t(paragraphs), segment) != 0)
        return false;
    tiff.stored_segment = segment;
    tiff.stored = pc::memory_view(pc::linear(segment, 0), paragraphs * 16);
    return true;
}

// The reason of a strip the table does not have or the file does not hold.
int16_t strip_missing(uint16_t y) {
    return refuse(result_file_error, "the TIFF strip of row %u is missing from the file",
                  unsigned(y));
}

// The row fetch of plain, PackBits and (for a quantized picture) LZW rows (source kind 12): the
// next row of the strips into the row buffer, spread to a byte a pixel under 8 bits per pixel; the
// pixels fetched, 0 when no row is left, -3 when the data ends inside a row or a strip is missing.
// A row longer than `line_buffer` keeps its part that fits (the rest of the buffer is cleared).
int16_t fetch_tiff_row(source_desc_record& s) {
    if (s.rows_left == 0) return 0;
    if (s.first_call) {
        s.first_call = 0;
        s.rgb_order = red_first;
    }
    auto y = uint16_t(s.height - s.rows_left);
    auto kept = uint16_t(std::min<uint32_t>(s.row_bytes, tiff_row_room()));
    auto rest = uint16_t(s.row_bytes - kept);
    if (y % s.rows_per_strip == 0) {
        if (!start_strip(uint16_t(y / s.rows_per_strip))) return strip_missing(y);
        if (s.packing == packing_lzw) {
            int16_t decoded = decode_stored_strip(y);
            if (decoded < 0) return decoded;
        }
    }

    if (s.packing == packing_lzw) {
        std::memcpy(s.row_buffer, tiff.stored + uint32_t(y % s.rows_per_strip) * kept, kept);
    } else if (s.packing == packing_deflate) {
        int16_t inflated = inflate_bytes(s.row_buffer, kept);
        if (inflated == 0) inflated = inflate_bytes(nullptr, rest);
        if (inflated < 0) return inflated;
    } else if (s.packing == packing_packbits) {
        // A row cut at the buffer's end goes on with the same code.
        tiff.packbits.rows = rest ? packbits_rows::carried : packbits_rows::clipped;
        int16_t unpacked = packbits_unpack(tiff.packbits, s.row_buffer, kept);
        tiff.packbits.rows = packbits_rows::clipped;
        if (unpacked == 0 && rest) unpacked = packbits_unpack(tiff.packbits, nullptr, rest);
        if (unpacked < 0) return unpacked;
    } else if (!read_bytes(s.row_buffer, kept) || !skip(rest)) {
        return refuse(result_file_error, "the TIFF file ends inside a strip");
    }
    if (tiff.differenced) undo_differencing(s.row_buffer, kept);
    uint16_t bytes = unpack_pixels(s.row_buffer, kept, s.pixels_per_byte);
    if (rest) std::memset(s.row_buffer + bytes, 0, line_room - bytes);
    return int16_t(std::min<uint32_t>(uint32_t(bytes) / s.bytes_pp, 0x7FFF));
}

// Each strip is one LZW code stream of its rows.
int16_t decode_lzw(uint16_t destination, int16_t to_memory) {
    const source_desc_record& s = picture_info.source_desc;
    start_rows(destination, to_memory);
    mark_image_start();
    display.double_size = 0;
    picture_info.interlaced = 0;
    for (uint16_t strip = 0; strip < s.strips; ++strip) {
        auto y = uint16_t(strip * s.rows_per_strip);
        if (!start_strip(strip)) return strip_missing(y);
        picture_info.image_height = std::min<uint16_t>(s.rows_per_strip, uint16_t(s.height - y));
        int16_t result = lzw_decode(0, y, picture_info.width, 1, tiff_rows());
        if (result != 0) return result;
    }
    return 0;
}

int16_t decode(uint16_t destination, int16_t to_memory) {
    const source_desc_record& s = picture_info.source_desc;
    int16_t result = 0;
    if (s.planes != tiff_chunky)
        start_rows(destination, to_memory); // separate planes are not drawn
    else if (s.packing == packing_lzw && s.colour_mode == colour_mode_quantized)
        // The quantizer reads the picture twice through the row fetch: each strip is decoded
        // into memory and its rows fetched from there.
        result = hold_stored_strip()
                     ? decode_rows(destination, to_memory, data_here, fetch_end::negative)
                     : result_no_memory;
    else if (s.packing == packing_lzw)
        result = decode_lzw(destination, to_memory);
    else if (s.packing == packing_deflate)
        result = start_inflater() < 0
                     ? result_no_memory
                     : decode_rows(destination, to_memory, data_here, fetch_end::negative);
    else
        result = decode_rows(destination, to_memory, data_here, fetch_end::negative);
    release_tables();
    return result;
}

} // namespace

int16_t read_tiff(int16_t pass, uint16_t destination, int16_t to_memory) {
    register_release(work_input_buffer, release_tables);
    register_row_fetch(source_tiff, fetch_tiff_row);
    if (pass == 0) return read_header();
    return decode(destination, to_memory);
}

int16_t tiff_put_row(uint16_t x, uint16_t y, uint16_t bytes, uint16_t pixels) {
    if (tiff.differenced) undo_differencing(line_buffer, bytes);
    uint16_t bits = picture_info.code_size;
    uint16_t samples = picture_info.samples;
    if (bits >= 8 && samples <= 1) return emit_row(x, y, bytes, 1);
    if (bits < 8) {
        auto per_byte = uint8_t(8 / std::max<uint16_t>(bits, 1));
        uint16_t spread = unpack_pixels(line_buffer, bytes, per_byte);
        return emit_row(x, y, std::min(spread, pixels), 1);
    }
    auto count = uint16_t(bytes / samples);
    int16_t source = samples == 4 ? class_rgb32 : class_rgb24;
    convert_row(line_buffer, display_state.kind, source, count, red_first,
                int16_t(display_state.rgb_order));
    return emit_row(x, y, count, 0);
}

uint32_t tiff_row_room() {
    uint16_t bits = picture_info.code_size;
    uint16_t samples = std::max<uint16_t>(picture_info.samples, 1);
    if (bits < 8) return line_room / (8u / std::max<uint16_t>(bits, 1));
    if (samples == 1) return line_room;
    uint32_t widest = std::max<uint32_t>(samples, display_state.bytes_pp);
    return line_room / widest * samples;
}

void reset_tiff() {
    tiff = tiff_reader{};
}
