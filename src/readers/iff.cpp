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
            picture_info.palette_kind = 1;
            picture_info.load_palette = 1;
            i = start + length + (length & 1);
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

    join_strings(picture_info.info_text,
                 {iff.packed ? "compressed " : "", "DPII", iff.chunky ? "e" : "",
                  picture_info.palette_kind ? " with a color map" : ""});
    s.colour_mode = picture_info.palette_kind;
    s.palette_ref = picture_info.palette_kind ? picture_info.palette : nullptr;
    seek_direct(int32_t(iff.data), 0);
    return int16_t(picture_info.palette_kind);
}

// The body's rows, unpacked into `row` (the plane rows of a picture row one after another), made
// a byte a pixel in `line_buffer` and put.  Rows wider than `line_buffer` keep the part that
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

    auto kept =
        uint16_t(std::min<uint32_t>(r, iff.chunky ? line_buffer_size : line_buffer_size / 8));
    auto pixels = uint16_t(std::min<uint32_t>(picture_info.width, iff.chunky ? kept : kept * 8u));
    packbits_stream stream{packbits_rows::carried};
    int16_t result = 0;
    for (uint16_t y = 0; y < picture_info.height; ++y) {
        if (iff.packed ? packbits_unpack(stream, row, uint16_t(size)) < 0
                       : !read_bytes(row, uint16_t(size))) {
            result = refuse(result_file_error, "the IFF pixel data ends before the picture does");
            break;
        }
        if (iff.chunky) {
            std::memcpy(line_buffer, row, kept);
        } else {
            for (uint16_t p = 1; p < iff.planes; ++p)
                std::memmove(row + p * kept, row + p * r, kept);
            planes_to_bytes(row, line_buffer, kept, iff.planes);
        }
        result = emit_row(0, y, pixels, 1);
        if (result == key_esc) break;
    }
    free_memory(row);
    return result;
}

} // namespace

int16_t read_iff(int16_t pass, uint16_t destination, int16_t to_memory) {
    if (pass == 0) return read_header();
    return decode(destination, to_memory);
}

void reset_iff() {
    iff = iff_reader{};
}
