#include "truecolour/convert.h"

#include "display/screen_palette.h"
#include "platform/byte_order.h"
#include "platform/interrupts.h"
#include "shell/line_buffer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

namespace {

struct rgb {
    uint8_t r, g, b;
};

// ---- Pixels in and out of a class --------------------------------------------------------------
//
// The small routines go inline into each class pair's conversion loop (colour_row), where they
// are reached through the constant table below.

__attribute__((always_inline)) inline rgb palette_colour(const uint8_t* p) {
    const uint8_t* entry = working_palette + size_t(*p) * 3;
    return {entry[0], entry[1], entry[2]};
}

__attribute__((always_inline)) inline rgb from_rgb15(const uint8_t* p) {
    uint16_t w = le16(p);
    return {uint8_t((w >> 7) & 0xF8), uint8_t((w >> 2) & 0xF8), uint8_t((w & 0x1F) << 3)};
}

__attribute__((always_inline)) inline rgb from_rgb16(const uint8_t* p) {
    uint16_t w = le16(p);
    return {uint8_t((w >> 8) & 0xF8), uint8_t((w >> 3) & 0xFC), uint8_t((w & 0x1F) << 3)};
}

// Classes 4 and 5 are brought into red-first order before they are read.
__attribute__((always_inline)) inline rgb from_bytes(const uint8_t* p) {
    return {p[0], p[1], p[2]};
}

uint8_t cube_level(uint8_t c) {
    // Without the cap, 252 to 255 would give level 6 and run out of the cube: 251 div 42 is 5, 252
    // div 42 is 6.
    return uint8_t(std::min<uint8_t>(c, 251) / 42);
}

// The unnamed last parameter is the byte order, which matters to the direct-colour writers alone;
// it is here so that the function fits pixel_writer.
void to_index16(uint8_t* p, rgb c, int16_t) {
    const uint8_t colour[3] = {c.r, c.g, c.b};
    *p = nearest_colour(colour, working_palette, 16).index;
}

__attribute__((always_inline)) inline void to_cube(uint8_t* p, rgb c, int16_t) {
    *p = uint8_t(36 * cube_level(c.r) + 6 * cube_level(c.g) + cube_level(c.b));
}

__attribute__((always_inline)) inline void to_rgb15(uint8_t* p, rgb c, int16_t) {
    put_le16(p, uint16_t((c.r & 0xF8) << 7 | (c.g & 0xF8) << 2 | (c.b & 0xF8) >> 3));
}

__attribute__((always_inline)) inline void to_rgb16(uint8_t* p, rgb c, int16_t) {
    put_le16(p, uint16_t((c.r & 0xF8) << 8 | (c.g & 0xFC) << 3 | (c.b & 0xF8) >> 3));
}

__attribute__((always_inline)) inline void to_rgb24(uint8_t* p, rgb c, int16_t order) {
    p[0] = order ? c.r : c.b;
    p[1] = c.g;
    p[2] = order ? c.b : c.r;
}

__attribute__((always_inline)) inline void to_rgb32(uint8_t* p, rgb c, int16_t order) {
    to_rgb24(p, c, order);
    p[3] = 0;
}

using pixel_reader = rgb (*)(const uint8_t*);
using pixel_writer = void (*)(uint8_t*, rgb, int16_t);

// Per class: bytes per pixel in halves (class 10 holds two pixels per byte), how a pixel is read
// as a colour and how a colour is written.
struct class_row {
    uint8_t pixel_class;
    // Halves keep the sizes whole numbers: 6 is three bytes per pixel, 1 is half a byte.
    uint8_t half_bytes;
    pixel_reader read;
    pixel_writer write;
};

// The position of a row here is its index into `ways`, so both tables must keep the same order.
// The packed class can do without reader and writer because no pair in `ways` calls them: its
// pixels are unpacked to class 0 first.
constexpr std::array<class_row, 7> classes = {{
    {class_index16, 2, palette_colour, to_index16},
    {class_index256, 2, palette_colour, to_cube},
    {class_rgb15, 4, from_rgb15, to_rgb15},
    {class_rgb16, 4, from_rgb16, to_rgb16},
    {class_rgb24, 6, from_bytes, to_rgb24},
    {class_rgb32, 8, from_bytes, to_rgb32},
    {class_packed16, 1, nullptr, nullptr},
}};

const class_row* find_class(int16_t c) {
    // Only the low byte is compared, so 0102h finds class 2.
    for (const class_row& row : classes)
        if (row.pixel_class == uint8_t(c)) return &row;
    return nullptr;
}

// ---- How each pair is converted ----------------------------------------------------------------

enum class way : uint8_t {
    keep,          // not converted: the row keeps its length
    colour,        // read each pixel as a colour, write it in the target class
    rgb16_to_15,   // 16-bit words into 15-bit words
    bytes,         // 24/32-bit to 24/32-bit: a zero byte appended or dropped
    pack,          // indexes into nibble pairs
    unpack,        // nibble pairs into indexes
    unpack_colour, // nibble pairs into indexes, then as `colour`
};

// ways[source][target], by the order of `classes`: 0, 1, 2, 3, 4, 5, 10.
using way_row = std::array<way, 7>;
constexpr way K = way::keep, C = way::colour, B = way::bytes;
constexpr std::array<way_row, 7> ways = {{
    {K, K, C, C, C, C, way::pack},
    {K, K, C, C, C, C, way::pack},
    {K, C, K, C, C, C, K},
    {K, C, way::rgb16_to_15, K, C, C, K},
    {C, C, C, C, B, B, K},
    {C, C, C, C, B, B, K},
    {way::unpack, way::unpack, way::unpack_colour, way::unpack_colour, way::unpack_colour,
     way::unpack_colour, K},
}};

// Each pixel through `step` (source pointer, target pointer), backwards when the target is the
// longer form so that no pixel is overwritten before it is read.
template <typename step_function>
void each_pixel(uint8_t* row, uint16_t count, unsigned from_size, unsigned to_size,
                step_function step) {
    // Going forwards from one byte to three, pixel 0 would fill bytes 0 to 2 and destroy pixels 1
    // and 2 before they were read. The step itself must read its whole source pixel before it
    // writes, as the two can overlap.
    if (to_size > from_size) {
        for (uint16_t i = count; i-- > 0;)
            step(row + size_t(i) * from_size, row + size_t(i) * to_size);
    } else {
        for (uint16_t i = 0; i < count; ++i)
            step(row + size_t(i) * from_size, row + size_t(i) * to_size);
    }
}

// Two 24-bit colours (red in the lowest byte) in bits 0-23 and 32-55 of a word as two 15-bit
// values in bits 0-14 and 32-46, as to_rgb15 makes them: the three shifts move the top five
// bits of each component into place in both halves at once.
__attribute__((always_inline)) inline uint64_t rgb15_pair(uint64_t two) {
    return (two & 0x000000F8000000F8u) << 7 | (two >> 6 & 0x000003E0000003E0u) |
           (two >> 19 & 0x0000001F0000001Fu);
}

// 24-bit pixels (red first) into 15-bit words eight at a time: the 24 bytes of eight pixels
// are read before their 16 bytes are written, which lie at or before them; the pixels after
// the last eight go one at a time.  The pixels that are left: the first of them.
uint16_t rgb24_eights_to_rgb15(uint8_t* row, uint16_t count) {
    static_assert(std::endian::native == std::endian::little);
    constexpr uint64_t pixel = 0xFFFFFF;
    uint16_t i = 0;
    for (; i + 8 <= count; i = uint16_t(i + 8)) {
        uint64_t a = 0, b = 0, c = 0; // bytes 0-7, 8-15 and 16-23 of the eight pixels
        std::memcpy(&a, row + size_t(i) * 3, sizeof a);
        std::memcpy(&b, row + size_t(i) * 3 + 8, sizeof b);
        std::memcpy(&c, row + size_t(i) * 3 + 16, sizeof c);
        uint64_t p0_p2 = (a & pixel) | ((a >> 48 | b << 16) & pixel) << 32;
        uint64_t p1_p3 = (a >> 24 & pixel) | (b >> 8 & pixel) << 32;
        uint64_t p4_p6 = (b >> 32 & pixel) | (c >> 16 & pixel) << 32;
        uint64_t p5_p7 = ((b >> 56 | c << 8) & pixel) | (c >> 40) << 32;
        uint64_t words[2] = {rgb15_pair(p0_p2) | rgb15_pair(p1_p3) << 16,
                             rgb15_pair(p4_p6) | rgb15_pair(p5_p7) << 16};
        std::memcpy(row + size_t(i) * 2, words, sizeof words);
    }
    return i;
}

// The colour conversion of a row from the class at `from` in `classes` to the class at `to`
// (both below class 10), each its own loop with the two pixel routines in it.
template <size_t from, size_t to>
void colour_row(uint8_t* row, uint16_t count, int16_t target_order) {
    constexpr class_row source = classes[from];
    constexpr class_row target = classes[to];
    constexpr unsigned from_size = source.half_bytes / 2u, to_size = target.half_bytes / 2u;
    auto step = [target_order](const uint8_t* s, uint8_t* t) __attribute__((always_inline)) {
        target.write(t, source.read(s), target_order);
    };
    if constexpr (source.pixel_class == class_rgb24 && target.pixel_class == class_rgb15) {
        for (uint16_t i = rgb24_eights_to_rgb15(row, count); i < count; ++i)
            step(row + size_t(i) * from_size, row + size_t(i) * to_size);
    } else {
        each_pixel(row, count, from_size, to_size, step);
    }
}

using colour_row_function = void (*)(uint8_t* row, uint16_t count, int16_t target_order);
constexpr size_t colour_classes = 6; // the classes before class 10

template <size_t from, size_t... to>
constexpr std::array<colour_row_function, colour_classes>
colour_rows_from(std::index_sequence<to...>) {
    return {colour_row<from, to>...};
}

template <size_t... from>
constexpr std::array<std::array<colour_row_function, colour_classes>, colour_classes>
colour_rows_of(std::index_sequence<from...>) {
    return {colour_rows_from<from>(std::make_index_sequence<colour_classes>())...};
}

// By the positions of the two classes in `classes`.
constexpr auto colour_rows = colour_rows_of(std::make_index_sequence<colour_classes>());

void colour_pixels(uint8_t* row, uint16_t count, const class_row& from, const class_row& to,
                   int16_t target_order) {
    colour_rows[size_t(&from - classes.data())][size_t(&to - classes.data())](row, count,
                                                                              target_order);
}

// The most pixels of a row that fit the row buffer in the longer of the two forms.
uint16_t fitting_pixels(uint32_t pixels, const class_row& from, const class_row& to) {
    uint32_t limit = line_room * 2 / std::max(from.half_bytes, to.half_bytes);
    return uint16_t(std::min(pixels, limit));
}

} // namespace

void swap_rb(uint8_t* row, uint16_t step, uint16_t count) {
    if (step < 3) return;
    count = uint16_t(std::min<size_t>(count, line_room / step));
    for (uint16_t i = 0; i < count; ++i)
        std::swap(row[size_t(i) * step], row[size_t(i) * step + 2]);
}

uint16_t convert_row(uint8_t* row, int16_t target, int16_t source, uint16_t count,
                     int16_t source_order, int16_t target_order) {
    const class_row* from = find_class(source);
    const class_row* to = find_class(target);
    if (!from || !to) return 1;
    const way how = ways[size_t(from - classes.data())][size_t(to - classes.data())];

    // A packed source counts bytes, each two pixels.
    bool packed = from->pixel_class == class_packed16;
    uint16_t pixels = fitting_pixels(packed ? uint32_t(count) * 2 : count, *from, *to);
    if (packed) {
        count = uint16_t(pixels / 2);
        pixels = uint16_t(count * 2);
    } else {
        count = pixels;
    }

    bool direct = from->pixel_class == class_rgb24 || from->pixel_class == class_rgb32;
    bool to_direct = to->pixel_class == class_rgb24 || to->pixel_class == class_rgb32;
    bool to_low = to->pixel_class < class_rgb24;
    if (direct && ((to_low && !source_order) || (to_direct && !source_order != !target_order)))
        swap_rb(row, from->half_bytes / 2u, count);

    switch (how) {
    case way::keep: break;
    case way::colour: colour_pixels(row, count, *from, *to, target_order); break;
    case way::rgb16_to_15:
        each_pixel(row, count, 2, 2, [](const uint8_t* s, uint8_t* t) {
            uint16_t w = le16(s);
            put_le16(t, uint16_t(((w >> 1) & 0x7FC0) | (w & 0x1F)));
        });
        break;
    case way::bytes:
        each_pixel(row, count, from->half_bytes / 2u, to->half_bytes / 2u,
                   [&](const uint8_t* s, uint8_t* t) {
                       uint8_t b0 = s[0], b1 = s[1], b2 = s[2];
                       t[0] = b0;
                       t[1] = b1;
                       t[2] = b2;
                       if (to->pixel_class == class_rgb32) t[3] = 0;
                   });
        break;
    case way::pack: return pack_pixels(row, count, 2);
    case way::unpack: return unpack_pixels(row, count, 2);
    case way::unpack_colour:
        // The unpacked pixels' count is taken from the unpack: g++ 12 at -O3 drops a call to the
        // specialised copy of unpack_pixels whose result goes unused, and the row would be read
        // still packed.
        pixels = unpack_pixels(row, count, 2);
        colour_pixels(row, pixels, classes[0], *to, target_order);
        break;
    }
    if (to->pixel_class == class_packed16) return uint16_t(count / 2);
    return uint16_t(uint32_t(pixels) * to->half_bytes / 2);
}

// ---- The row dispatcher ------------------------------------------------------------------------

namespace {

struct fetch_slot {
    uint16_t kind;
    row_fetch_function fetch;
};

std::array<fetch_slot, 6> fetches = {{
    {source_pcx, nullptr},
    {source_targa, nullptr},
    {source_iff, nullptr},
    {source_bmp, nullptr},
    {source_tiff, nullptr},
    {source_screen, nullptr},
}};

fetch_slot* find_fetch(uint16_t kind) {
    for (fetch_slot& slot : fetches)
        if (slot.kind == kind) return &slot;
    return nullptr;
}

} // namespace

void register_row_fetch(uint16_t kind, row_fetch_function fetch) {
    fetch_slot* slot = find_fetch(kind);
    if (!slot) throw pc::machine_fault{"register_row_fetch: no row fetch for this source kind"};
    slot->fetch = fetch;
}

row_fetch_function registered_row_fetch(uint16_t kind) {
    const fetch_slot* slot = find_fetch(kind);
    return slot ? slot->fetch : nullptr;
}

int16_t fetch_row(source_desc_record& source) {
    row_fetch_function fetch = registered_row_fetch(source.source_kind);
    int16_t result = fetch ? fetch(source) : 0;
    --source.rows_left;
    // A fetch that failed has no row to convert: its error goes to the decode loop as it is.
    if (source.colour_mode != 3 || result < 0) return result;
    int16_t converted =
        int16_t(convert_row(source.row_buffer, class_rgb15, source.source_class, picture_info.width,
                            int16_t(source.rgb_order), red_first));
    // 0, the end of the data for the readers that say so, stays 0.
    return result == 0 ? 0 : converted;
}

bool fetch_ends(fetch_end end, int16_t fetched) {
    switch (end) {
    case fetch_end::negative: return fetched < 0;
    case fetch_end::not_positive: return fetched <= 0;
    case fetch_end::never: return false;
    }
    return false;
}

// ---- Nearest colour ----------------------------------------------------------------------------

nearest_result nearest_colour(const uint8_t* colour, const uint8_t* palette, int16_t n) {
    constexpr uint32_t carry_out = 0x10000;
    constexpr uint32_t bound = 0xC000;
    constexpr uint32_t far_distance = 300;
    uint32_t best = bound;
    // This stands when n is zero or less or no entry comes close enough: black against a sole
    // entry of 222, 0, 0 has distance 49284, above the bound of 49152.
    nearest_result result{0, 1};
    for (int16_t i = 0; i < n; ++i) {
        const uint8_t* entry = palette + size_t(i) * 3;
        uint32_t d = 0;
        for (int c = 0; c < 3; ++c) {
            int diff = colour[c] - entry[c];
            d += uint32_t(diff * diff);
        }
        if (d >= carry_out) continue;
        if (d == 0) return {uint8_t(i), 0};
        if (d < best) {
            best = d;
            // A difference of 10 in all three components sums to 300 and counts as far; 10, 10 and
            // 9 sum to 281 and do not.
            result = {uint8_t(i), uint8_t(d >= far_distance)};
        }
    }
    return result;
}

void map_colours(const uint8_t* colours, int16_t count, const uint8_t* palette, int16_t n,
                 uint8_t* result) {
    for (int16_t i = 0; i < count; ++i)
        result[i] = nearest_colour(colours + size_t(i) * 3, palette, n).index;
}

// ---- Packing helpers ---------------------------------------------------------------------------

namespace {

// The pixels of every byte value at 8 / per_byte bits a pixel, the most significant bits first.
template <unsigned per_byte>
constexpr std::array<std::array<uint8_t, per_byte>, 256> byte_pixels = [] {
    constexpr unsigned bits = 8u / per_byte;
    std::array<std::array<uint8_t, per_byte>, 256> table{};
    for (unsigned v = 0; v < 256; ++v)
        for (unsigned k = 0; k < per_byte; ++k)
            table[v][k] = uint8_t(v >> (8u - bits * (k + 1)) & ((1u << bits) - 1));
    return table;
}();

// The bytes of `line_buffer` a row of one byte a pixel may take with its pixels counted in 16
// bits.
uint32_t counted_room() {
    return std::min<uint32_t>(line_room, 0xFFFF);
}

// unpack_pixels for 2, 4 and 8 pixels a byte, a byte's pixels at a time.
template <unsigned per_byte>
void unpack_whole_bytes(uint8_t* row, uint16_t bytes) {
    for (uint16_t i = bytes; i-- > 0;)
        std::memcpy(row + size_t(i) * per_byte, byte_pixels<per_byte>[row[i]].data(), per_byte);
}

} // namespace

uint16_t unpack_pixels(uint8_t* row, uint16_t bytes, uint8_t per_byte) {
    if (per_byte <= 1) return bytes;
    bytes = uint16_t(std::min<size_t>(bytes, counted_room() / per_byte));
    switch (per_byte) {
    case 2: unpack_whole_bytes<2>(row, bytes); return uint16_t(bytes * 2);
    case 4: unpack_whole_bytes<4>(row, bytes); return uint16_t(bytes * 4);
    case 8: unpack_whole_bytes<8>(row, bytes); return uint16_t(bytes * 8);
    default: break;
    }
    // Other counts: each pixel takes 8 / per_byte bits from the low end of the byte up, the last
    // pixel the lowest.
    const unsigned bits = 8u / per_byte;
    const uint8_t mask = uint8_t((1u << bits) - 1);
    for (uint16_t i = bytes; i-- > 0;) {
        uint8_t v = row[i];
        for (unsigned k = per_byte; k-- > 0;) {
            row[size_t(i) * per_byte + k] = uint8_t(v & mask);
            v = uint8_t(v >> bits);
        }
    }
    return uint16_t(bytes * per_byte);
}

uint16_t pack_pixels(uint8_t* row, uint16_t pixels, uint8_t per_byte) {
    if (per_byte <= 1) return pixels;
    const unsigned bits = 8u / per_byte;
    const uint8_t mask = uint8_t((1u << bits) - 1);
    uint16_t bytes = uint16_t((pixels + per_byte - 1) / per_byte);
    // Forwards is right here because byte i is written at or before the pixels it was made from,
    // which have been read by then.
    for (uint16_t i = 0; i < bytes; ++i) {
        uint8_t v = 0;
        for (unsigned k = 0; k < per_byte; ++k) {
            size_t at = size_t(i) * per_byte + k;
            // Positions past the end count as zero instead of picking up old buffer contents:
            // pixels 1, 2, 3 at two per byte give 12h, 30h.
            uint8_t pixel = at < pixels ? uint8_t(row[at] & mask) : 0;
            v = uint8_t(v << bits | pixel);
        }
        row[i] = v;
    }
    return bytes;
}

namespace {

// Eight pixels of a plane byte a word: byte k of spread_bits[b] is bit 7 - k of b, so that the
// word stored little-endian puts the byte's first pixel first.
constexpr std::array<uint64_t, 256> spread_bits = [] {
    std::array<uint64_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned k = 0; k < 8; ++k)
            if (b & (0x80u >> k)) t[b] |= uint64_t(1) << (8 * k);
    return t;
}();

// Bit p of each of eight pixels of a word (the first pixel in the lowest byte) as one plane
// byte, the first pixel in the most significant bit: the eight bits come to the top byte
// together, each multiplied into its place, with no carries between them.
inline uint8_t gather_bits(uint64_t pixels, unsigned p) {
    return uint8_t((((pixels >> p) & 0x0101010101010101u) * 0x8040201008040201u) >> 56);
}

} // namespace

uint16_t planes_to_bytes(const uint8_t* planes, uint8_t* result, uint16_t bytes_per_plane,
                         uint8_t plane_count) {
    bytes_per_plane = uint16_t(std::min<size_t>(bytes_per_plane, counted_room() / 8));
    plane_count = std::min<uint8_t>(plane_count, 8);
    for (uint16_t i = 0; i < bytes_per_plane; ++i) {
        uint64_t eight = 0;
        for (uint8_t p = 0; p < plane_count; ++p)
            eight |= spread_bits[planes[size_t(p) * bytes_per_plane + i]] << p;
        std::memcpy(result + size_t(i) * 8, &eight, 8);
    }
    return uint16_t(bytes_per_plane * 8);
}

uint16_t bytes_to_planes(const uint8_t* pixels, uint8_t* result, uint16_t count,
                         uint8_t plane_count) {
    count = uint16_t(std::min<size_t>(count, line_room));
    plane_count = std::min<uint8_t>(plane_count, 8);
    const uint16_t plane_bytes = uint16_t((count + 7) / 8);
    for (uint16_t i = 0; i < plane_bytes; ++i) {
        // The last group's pixels past `count` count as 0.
        uint64_t eight = 0;
        std::memcpy(&eight, pixels + size_t(i) * 8, std::min<size_t>(8, count - size_t(i) * 8));
        for (uint8_t p = 0; p < plane_count; ++p)
            result[size_t(p) * plane_bytes + i] = gather_bits(eight, p);
    }
    return count;
}
