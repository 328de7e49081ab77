#include "readers/iff.h"

#include "display/picture_info.h"
#include "input/get_key.h"
#include "readers/decode_loop.h"
#include "readers/iff_records.h"
#include "readers/input.h"
#include "readers/packbits.h"
#include "readers/refusal.h"
#include "readers/row_sink.h"
#include "shell/dos_calls.h"
#include "shell/line_buffer.h"
#include "shell/messages.h"
#include "truecolour/convert.h"

#include <algorithm>
#include <cstring>

namespace {

// The part of the file after the headers that the header pass scans for the colour map and the
// body.
constexpr uint16_t scan_size = 10000;

struct iff_reader {
    int16_t chunky = 0;     // "PBM ": a byte a pixel
    int16_t packed = 0;     // ByteRun1
    uint8_t planes = 0;     // bit planes (8 for chunky pictures)
    uint8_t plane_rows = 0; // rows of the body a picture row takes: the planes and a mask plane
    uint32_t data = 0;      // file offset of the body's first byte
    // Hold-and-modify (the CAMG chunk's HAM flag): each pixel is a colour of the colour map or
    // the pixel to its left with one component changed; the picture is shown as 24-bit colour.
    int16_t ham = 0;
    uint8_t ham_palette[768] = {};
    uint16_t map_bytes = 0; // of the colour map that the palette took
    uint8_t* row = nullptr; // the body's rows of a hold-and-modify picture are unpacked here
    packbits_stream stream{packbits_rows::carried};
};

iff_reader iff;

// Bytes of one plane row (bit planes: whole 16-bit words) or of one row (chunky: an even count).
uint32_t plane_row_bytes() {
    uint32_t w = picture_info.width;
    return iff.chunky ? (w + 1) & ~1u : (w + 15) / 16 * 2;
}

// Finds "CMAP" (its colours go into the palette) and then "BODY" among the `got` bytes of
// `block`, which start at file offset sizeof(iff_header_record): 0, or -3 without a body.
int16_t scan_chunks(const uint8_t* block, uint16_t got) {
    uint32_t i = 0;
    while (i + sizeof(iff_chunk_record) <= got) {
        const auto* chunk = reinterpret_cast<const iff_chunk_record*>(block + i);
        if (std::memcmp(chunk->name, "CMAP", 4) == 0 && chunk->length[0] == 0) {
            uint32_t length = be32(chunk->length);
            uint32_t start = i + sizeof(iff_chunk_record);
            auto copied =
                uint16_t(std::min<uint32_t>({length, sizeof picture_info.palette, got - start}));
            std::memcpy(picture_info.palette, block + start, copied);
            iff.map_bytes = copied;
            picture_info.palette_kind = 1;
            picture_info.load_palette = 1;
            i = start + length + (length & 1);
            continue;
        }
        if (std::memcmp(chunk->name, "CAMG", 4) == 0 && be32(chunk->length) == 4 &&
            i + sizeof(iff_chunk_record) + 4 <= got) {
            iff.ham = (be32(block + i + sizeof(iff_chunk_record)) & iff_camg_ham) != 0;
            i += sizeof(iff_chunk_record) + 4;
            continue;
        }
        if (std::memcmp(chunk->name, "BODY", 4) == 0) {
            iff.data = sizeof(iff_header_record) + i + sizeof(iff_chunk_record);
            return 0;
        }
        ++i;
    }
    return refuse(result_file_error, "the IFF file has no BODY chunk");
}

void ham_source();

int16_t read_header() {
    iff = iff_reader{};
    iff_header_record h;
    if (read_direct(&h, sizeof h) != sizeof h)
        return refuse(result_file_error, "the IFF file ends inside its header");
    if (std::memcmp(h.form, "FORM", 4) != 0)
        return refuse_not_valid("no \"FORM\" at the start of the IFF file");
    // The form type and the first chunk's name.
    iff.chunky = std::memcmp(h.form_type, "PBM BMHD", 8) == 0;
    iff.packed = h.compression != 0;
    picture_info.width = be16(h.width);
    picture_info.height = be16(h.height);
    source_desc_record& s = picture_info.source_desc;
    if (iff.chunky) {
        iff.planes = 8;
        iff.plane_rows = 1;
        picture_info.colours = 256;
    } else {
        if (h.planes < 1 || h.planes > 8)
            return refuse(result_not_supported, "ILBM with %u planes is not read",
                          unsigned(h.planes));
        iff.planes = h.planes;
        iff.plane_rows = uint8_t(h.planes + (h.masking == iff_masking_plane));
        picture_info.colours = uint16_t(1u << h.planes);
    }
    s.bits = iff.planes;
    s.bytes_pp = 1;

    picture_info.palette_kind = 0;
    auto* block = static_cast<uint8_t*>(get_memory(scan_size));
    if (!block) return result_no_memory;
    int32_t got = read_direct(block, scan_size);
    int16_t result = scan_chunks(block, uint16_t(std::max<int32_t>(got, 0)));
    free_memory(block);
    if (result < 0) return result;

    if (iff.chunky) iff.ham = 0; // a byte a pixel holds no hold-and-modify values
    join_strings(picture_info.info_text,
                 {iff.packed ? "compressed " : "", "DPII", iff.chunky ? "e" : "",
                  picture_info.palette_kind ? " with a color map" : "",
                  !iff.ham          ? ""
                  : iff.planes == 6 ? " HAM6"
                                    : " HAM8"});
    if (iff.ham) {
        if (iff.planes != 6 && iff.planes != 8)
            return refuse(result_not_supported, "a HAM picture of %u planes is not shown",
                          unsigned(iff.planes));
        ham_source();
    }
    s.colour_mode = picture_info.palette_kind;
    s.palette_ref = picture_info.palette_kind ? picture_info.palette : nullptr;
    seek_direct(int32_t(iff.data), 0);
    return int16_t(picture_info.palette_kind);
}

// Unpacks the next picture row of the body into `row` (plain or ByteRun1): false when the file
// ends inside it.
bool unpack_row(packbits_stream& stream, uint8_t* row, uint32_t size) {
    return iff.packed ? packbits_unpack(stream, row, uint16_t(size)) >= 0
                      : read_bytes(row, uint16_t(size));
}

// The first `kept` bytes of each plane row of `row` (plane rows of `r` bytes) made a byte a pixel
// in `line_buffer`.
void plane_pixels(uint8_t* row, uint32_t r, uint16_t kept) {
    for (uint16_t p = 1; p < iff.planes; ++p)
        std::memmove(row + p * kept, row + p * r, kept);
    planes_to_bytes(row, line_buffer, kept, iff.planes);
}

// ---- hold and modify ------------------------------------------------------------------------

// The pixels of a row that `line_buffer` holds as 24-bit colour.
uint32_t ham_room() {
    return line_room / 3;
}

// The picture as a true-colour row source of red, green, blue bytes; the colour map is the
// reader's own (no palette of the picture's), black past the file's colours.
void ham_source() {
    std::memcpy(iff.ham_palette, picture_info.palette, iff.map_bytes);
    picture_info.palette_kind = 0;
    picture_info.load_palette = 0;
    picture_info.colours = 0;
    source_desc_record& s = picture_info.source_desc;
    s.source_kind = source_iff;
    s.rgb_order = red_first;
    s.width = picture_info.width;
    s.height = picture_info.height;
    s.bits = s.depth = 24;
    s.bytes_pp = s.samples = 3;
    s.pixels_per_byte = 1;
}

// Pixel values of a hold-and-modify row into colours: the two top bits 0 take the colour map
// entry of the rest, 1 change blue, 2 red and 3 green to the rest in the component's top bits
// (its low bits stay); the row starts from entry 0.
void ham_colours(const uint8_t* values, uint8_t* rgb, uint16_t count) {
    const int bits = iff.planes - 2;
    const auto data_mask = uint8_t((1 << bits) - 1);
    const auto low_mask = uint8_t((1 << (8 - bits)) - 1);
    constexpr int component_of[4] = {0, 2, 0, 1}; // blue, red, green for controls 1, 2, 3
    uint8_t colour[3];
    std::memcpy(colour, iff.ham_palette, 3);
    for (uint16_t x = 0; x < count; ++x) {
        uint8_t data = values[x] & data_mask;
        int control = values[x] >> bits;
        if (control == 0) {
            std::memcpy(colour, iff.ham_palette + data * 3, 3);
        } else {
            uint8_t& c = colour[component_of[control]];
            c = uint8_t(data << (8 - bits) | (c & low_mask));
        }
        std::memcpy(rgb + x * 3, colour, 3);
    }
}

// The row fetch: the next row of the body as 24-bit colour in the row buffer; its pixels, or -3
// when the body ends inside it.
int16_t fetch_ham_row(source_desc_record& s) {
    uint32_t r = plane_row_bytes();
    if (s.first_call) {
        s.first_call = 0;
        iff.stream = packbits_stream{packbits_rows::carried};
        fill_buffer();
    }
    if (!unpack_row(iff.stream, iff.row, r * iff.plane_rows))
        return refuse(result_file_error, "the IFF pixel data ends before the picture does");
    auto kept = uint16_t(std::min<uint32_t>(r, ham_room() / 8 + 1));
    plane_pixels(iff.row, r, kept);
    auto pixels = uint16_t(std::min<uint32_t>({picture_info.width, kept * 8u, ham_room()}));
    static uint8_t values[widest_line_room / 3];
    std::memcpy(values, line_buffer, pixels);
    ham_colours(values, s.row_buffer, pixels);
    return int16_t(pixels);
}

int16_t decode_ham(uint16_t destination, int16_t to_memory) {
    uint32_t size = plane_row_bytes() * iff.plane_rows;
    if (size > 0xFFFF) return result_no_memory;
    iff.row = static_cast<uint8_t*>(get_memory(uint16_t(std::max<uint32_t>(size, 1))));
    if (!iff.row) return result_no_memory;
    register_row_fetch(source_iff, fetch_ham_row);
    int16_t result = decode_rows(destination, to_memory, int32_t(iff.data), fetch_end::negative);
    free_memory(iff.row);
    iff.row = nullptr;
    return result;
}

// The body's rows, unpacked into `row` (the plane rows of a picture row one after another), made
// a byte a pixel in `line_buffer` and put.  Rows wider than `line_room` keep the part that
// fits.
int16_t decode(uint16_t destination, int16_t to_memory) {
    uint32_t r = plane_row_bytes();
    uint32_t size = r * iff.plane_rows;
    start_rows(destination, to_memory);
    mark_image_start();
    if (size == 0) return 0;
    if (size > 0xFFFF) return result_no_memory;
    auto* row = static_cast<uint8_t*>(get_memory(uint16_t(size)));
    if (!row) return result_no_memory;
    fill_buffer();

    auto kept = uint16_t(std::min<uint32_t>(r, iff.chunky ? line_room : line_room / 8));
    auto pixels = uint16_t(std::min<uint32_t>(picture_info.width, iff.chunky ? kept : kept * 8u));
    packbits_stream stream{packbits_rows::carried};
    int16_t result = 0;
    for (uint16_t y = 0; y < picture_info.height; ++y) {
        if (!unpack_row(stream, row, size)) {
            result = refuse(result_file_error, "the IFF pixel data ends before the picture does");
            break;
        }
        if (iff.chunky)
            std::memcpy(line_buffer, row, kept);
        else
            plane_pixels(row, r, kept);
        result = emit_row(0, y, pixels, 1);
        if (result == key_esc) break;
    }
    free_memory(row);
    return result;
}

} // namespace

int16_t read_iff(int16_t pass, uint16_t destination, int16_t to_memory) {
    if (pass == 0) return read_header();
    return iff.ham ? decode_ham(destination, to_memory) : decode(destination, to_memory);
}

void reset_iff() {
    iff = iff_reader{};
}
