#include "readers/pictor.h"

#include "display/display_state.h"
#include "display/palette.h"
#include "display/picture_info.h"
#include "input/get_key.h"
#include "readers/input.h"
#include "readers/refusal.h"
#include "readers/row_sink.h"
#include "shell/line_buffer.h"
#include "shell/messages.h"
#include "truecolour/convert.h"

#include <algorithm>

namespace {

enum class pictor_kind : uint8_t {
    raw,    // Viewpoint and "AV": one byte a pixel, top row first
    vga,    // one plane of 8 bits
    nibble, // one plane of two 4-bit pixels a byte
    planar, // bit planes, all rows of one plane after the other
};

// The picture between the two passes, and the unpacker of the decode pass.
struct pictor_reader {
    pictor_kind kind = pictor_kind::raw;
    uint16_t width = 0; // of the file (the doubled display doubles that of `picture_info`)
    uint16_t height = 0;
    uint8_t planes = 1;
    uint16_t blocks = 0; // packed blocks not begun yet
    uint16_t left = 0;   // packed bytes of the current block still to come
    uint8_t marker = 0;  // the current block's run marker
    uint16_t repeat = 0; // copies of `value` of the current run still to come
    uint8_t value = 0;
    int16_t ended = 0; // the blocks or the file are used up
};

pictor_reader pic;

void set_palette_fields(uint16_t kind) {
    picture_info.palette_kind = kind;
    picture_info.load_palette = 1;
    picture_info.source_desc.colour_mode = kind;
    picture_info.source_desc.palette_ref = kind ? picture_info.palette : nullptr;
}

int16_t raw_picture(uint16_t width, uint16_t height, const char* info) {
    pic.kind = pictor_kind::raw;
    pic.width = picture_info.width = width;
    pic.height = picture_info.height = height;
    picture_info.colours = 256;
    set_palette_fields(1);
    copy_text(picture_info.info_text, sizeof picture_info.info_text, info);
    return 256;
}

int16_t viewpoint(uint16_t width, uint16_t height) {
    for (int i = 0; i < 256; ++i) {
        picture_info.palette[3 * i] = uint8_t(36 * (i % 8));
        picture_info.palette[3 * i + 1] = uint8_t(36 * (i / 8 % 8));
        picture_info.palette[3 * i + 2] = uint8_t(84 * (i / 64));
    }
    seek_direct(viewpoint_header_size, 0);
    return raw_picture(width, height, "Viewpoint");
}

int16_t av_picture() {
    seek_direct(av_palette_offset, 0);
    if (read_direct(picture_info.palette, 768) != 768)
        return refuse(result_file_error, "the Pictor file ends inside its palette");
    return raw_picture(av_width, av_height, "");
}

// The palette of a Pictor picture by its type: the palette kind, or -3.
int16_t read_palette(uint16_t type, uint16_t length) {
    if (type == pictor_no_palette)
        return length > 0 ? refuse(result_file_error, "a Pictor palette of type 0 with %u bytes",
                                   unsigned(length))
                          : 0;
    if (type == pictor_ega_palette) {
        if (length > pictor_ega_palette_limit)
            return refuse(result_file_error, "a Pictor EGA palette of %u bytes", unsigned(length));
        if (read_direct(ega_registers, length) != length)
            return refuse(result_file_error, "the Pictor file ends inside its palette");
        ega_rgb(picture_info.palette);
        return 1;
    }
    if (type >= pictor_rgb_palette) {
        if (length > pictor_rgb_palette_limit)
            return refuse(result_file_error, "a Pictor VGA palette of %u bytes", unsigned(length));
        if (read_direct(picture_info.palette, length) != length)
            return refuse(result_file_error, "the Pictor file ends inside its palette");
        for (uint16_t i = 0; i < length; ++i)
            picture_info.palette[i] = uint8_t(picture_info.palette[i] * 4);
        return 1;
    }
    // Types 1 and 2 hold no colours the reader knows: the palette is passed over, and the
    // picture takes the default colours rather than those of the picture before.
    seek_direct(length, 1);
    return 0;
}

int16_t pictor_picture(const pictor_header_record& h) {
    pic.width = picture_info.width = le16(h.width);
    pic.height = picture_info.height = le16(h.height);
    uint8_t bits = h.plane_info & 0x0F;
    pic.planes = uint8_t((h.plane_info >> 4) + 1);
    uint32_t depth = uint32_t(bits) * pic.planes;
    picture_info.colours = uint16_t(depth < 16 ? 1u << depth : 0);
    picture_info.source_desc.bits = uint8_t(depth);

    uint16_t length = le16(h.palette_length);
    int16_t kind = read_palette(le16(h.palette_type), length);
    if (kind < 0) return kind;
    set_palette_fields(uint16_t(kind));

    const char* info;
    if (pic.planes > 1 || length == 0) {
        pic.kind = pictor_kind::planar;
        info = "Pictor EGA";
        want_planar_mode();
    } else if (picture_info.colours != 0 && picture_info.colours <= 16) {
        pic.kind = pictor_kind::nibble;
        info = "PC Paint EGA";
    } else {
        pic.kind = pictor_kind::vga;
        info = "Pictor VGA";
    }
    copy_text(picture_info.info_text, sizeof picture_info.info_text, info);
    return kind;
}

int16_t read_header() {
    picture_info.source_desc.bytes_pp = 1;
    pictor_header_record h;
    if (read_direct(&h, sizeof h) != sizeof h)
        return refuse(result_file_error, "the Pictor file ends inside its header");
    uint16_t first = le16(h.signature);
    for (uint16_t width : viewpoint_widths)
        if (first == width) return viewpoint(width, le16(h.width));
    if (first == av_signature) return av_picture();
    if (first != pictor_signature)
        return refuse_not_valid("no Pictor mark (1234h) at the start of the file");
    return pictor_picture(h);
}

// ---- the packed blocks ------------------------------------------------------------------------

// The next byte of the file inside the current block; -1 at the file's end.
int block_byte() {
    if (pic.left) --pic.left;
    int b = next_byte();
    if (b < 0) pic.ended = 1;
    return b;
}

// The next packed byte, from the next block when the current one is used up; -1 when the
// blocks are.
int packed_byte() {
    while (pic.left == 0) {
        if (pic.blocks == 0 || pic.ended) {
            pic.ended = 1;
            return -1;
        }
        --pic.blocks;
        pictor_block_record block;
        if (!read_bytes(reinterpret_cast<uint8_t*>(&block), sizeof block)) {
            pic.ended = 1;
            return -1;
        }
        uint16_t size = le16(block.block_size);
        pic.left = uint16_t(size > sizeof block ? size - sizeof block : 0);
        pic.marker = block.run_marker;
    }
    return block_byte();
}

// Unpacks the next `count` bytes, the first `keep` of them into `out`: the bytes unpacked,
// fewer when the blocks ran out.
uint32_t unpack(uint8_t* out, uint32_t count, uint32_t keep) {
    uint32_t done = 0;
    while (done < count) {
        if (pic.repeat == 0) {
            int b = packed_byte();
            if (b < 0) break;
            if (b != pic.marker) {
                if (done < keep) out[done] = uint8_t(b);
                ++done;
                continue;
            }
            int n = block_byte();
            if (n == 0) {
                int low = block_byte();
                n = low | block_byte() << 8;
            }
            int v = block_byte();
            if (pic.ended) break;
            pic.repeat = uint16_t(n);
            pic.value = uint8_t(v);
            continue;
        }
        uint32_t take = std::min<uint32_t>(pic.repeat, count - done);
        if (done < keep) std::fill_n(out + done, std::min(take, keep - done), pic.value);
        done += take;
        pic.repeat = uint16_t(pic.repeat - take);
    }
    return done;
}

// ---- the decode pass --------------------------------------------------------------------------

int16_t raw_rows() {
    auto count = uint16_t(std::min<size_t>(pic.width, line_room));
    int16_t last = 0;
    // A short row shows what the buffer holds.  Once a read comes back short the file has no
    // byte left for the rows after it (the seeks only go on): they show the buffer as it stands.
    bool ended = false;
    for (uint16_t row = 0; row < pic.height; ++row) {
        if (!ended) {
            int32_t got = read_direct(line_buffer, count);
            ended = got >= 0 && got < count;
            if (count < pic.width) seek_direct(pic.width - count, 1);
        }
        if (!remember_key(emit_row(0, row, count, 1), last)) return key_esc;
    }
    return last;
}

// Pictor VGA and PC Paint EGA: one row after the other from the bottom row up.
int16_t packed_rows() {
    bool nibbles = pic.kind == pictor_kind::nibble;
    uint32_t row_bytes = nibbles ? (pic.width + 1u) / 2 : pic.width;
    uint32_t room = nibbles ? line_room / 2 : line_room;
    int16_t last = 0;
    for (uint16_t row = pic.height; row-- > 0;) {
        uint32_t got = unpack(line_buffer, row_bytes, room);
        if (got == 0) break;
        auto bytes = uint16_t(std::min(got, room));
        uint16_t pixels = nibbles ? unpack_pixels(line_buffer, bytes, 2) : bytes;
        if (!remember_key(emit_row(0, row, std::min(pixels, pic.width), 1), last)) return key_esc;
        if (pic.ended) break;
    }
    return last;
}

// Pictor EGA: every row of plane 0 from the bottom up, then those of plane 1 ...
int16_t plane_rows() {
    uint32_t row_bytes = (pic.width + 7u) / 8;
    int16_t last = 0;
    start_plane_rows();
    for (uint8_t plane = 0; plane < pic.planes && !pic.ended; ++plane)
        for (uint16_t row = pic.height; row-- > 0 && !pic.ended;) {
            uint32_t got = unpack(line_buffer, row_bytes, line_room);
            put_plane_row(line_buffer, uint16_t(std::min<uint32_t>(got, line_room)), row, plane);
            if (!remember_key(get_key(key_poll), last)) {
                end_plane_rows();
                return key_esc;
            }
        }
    end_plane_rows();
    return last;
}

int16_t decode(uint16_t destination, int16_t to_memory) {
    start_rows(destination, to_memory);
    if (pic.kind == pictor_kind::raw) return raw_rows();
    fill_buffer();
    uint8_t count[2] = {};
    read_bytes(count, 2);
    pic.blocks = le16(count);
    pic.left = pic.repeat = 0;
    pic.ended = input.past_end;
    if (pic.kind == pictor_kind::planar) return plane_rows();
    return packed_rows();
}

} // namespace

int16_t read_pictor(int16_t pass, uint16_t destination, int16_t to_memory) {
    if (pass == 0) return read_header();
    return decode(destination, to_memory);
}

void reset_pictor() {
    pic = pictor_reader{};
}
