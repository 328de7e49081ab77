// Scan-line output: the placement of a picture row and its conversion to the memory layout of the
// mode (a picture frame, the 8514/A, linear 256-colour and hi-colour memory, packed 16-colour
// memory, planar 16-colour memory through write mode 2).  Scaled rows: display/scaled_rows.cpp.

#include "display/put_line.h"
#include "display/row_writer.h"

#include "display/adapter.h"
#include "display/colour_map.h"
#include "display/display_state.h"
#include "display/picture_info.h"
#include "display/row_bytes.h"
#include "display/video_window.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "shell/dos_calls.h"
#include "shell/line_buffer.h"
#include "shell/options.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

using namespace row_bytes;

constexpr uint16_t sequencer = 0x3C4;
constexpr uint16_t graphics = 0x3CE;
constexpr uint16_t bit_mask_data = 0x3CF;
// The 8514/A rows with a transparent colour keep the new row this far into `line_buffer` while
// the screen row is read back below it.
constexpr uint16_t spare_area = 1400;

uint8_t transparent_colour() {
    return uint8_t(picture_info.transparent_index);
}

} // namespace

bool transparent_on() {
    return picture_info.transparent != 0;
}

namespace {

uint8_t shown_value(uint8_t v, int16_t translate) {
    return translate ? pixel_map[v] : v;
}

// ---- bytes of a row, several at a time --------------------------------------------------------

// Some byte of the eight is 0.
bool holds_zero(uint64_t eight) {
    return ((eight - low_bits) & ~eight & (low_bits << 7)) != 0;
}

// The first of bytes i to count - 1 that is not `key`, or count.
uint32_t skip_key(const uint8_t* row, uint32_t i, uint32_t count, uint8_t key) {
    for (; i + 8 <= count; i += 8)
        if (uint64_t other = eight_bytes(row + i) ^ eight_of(key))
            return i + uint32_t(std::countr_zero(other)) / 8;
    for (; i < count; ++i)
        if (row[i] != key) return i;
    return count;
}

// The first of bytes i to count - 1 that is `key`, or count.
uint32_t find_key(const uint8_t* row, uint32_t i, uint32_t count, uint8_t key) {
    const void* at = std::memchr(row + i, key, count - i);
    return at ? uint32_t(static_cast<const uint8_t*>(at) - row) : count;
}

// One past the last of the first `count` bytes that is not `key`; 0 when they all are.
uint32_t end_of_shown(const uint8_t* row, uint32_t count, uint8_t key) {
    uint32_t end = count;
    for (; end >= 8; end -= 8)
        if (uint64_t other = eight_bytes(row + end - 8) ^ eight_of(key))
            return end - uint32_t(std::countl_zero(other)) / 8;
    for (; end > 0; --end)
        if (row[end - 1] != key) break;
    return end;
}

// The identity: a pixel_map equal to it leaves every row as it is.
constexpr std::array<uint8_t, 256> identity = [] {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[size_t(i)] = uint8_t(i);
    return t;
}();

} // namespace

// `count` bytes through pixel_map from `in` to `out` (which may be `in`), eight at a time where
// they can: the bytes as shown, which are `in` itself under the identity.  Eight bytes are put
// back as one word, the first byte in its low bits.
static_assert(std::endian::native == std::endian::little);
const uint8_t* translated(const uint8_t* in, uint8_t* out, uint32_t count) {
    if (std::memcmp(pixel_map, identity.data(), identity.size()) == 0) return in;
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t eight = eight_bytes(in + i);
        uint64_t shown = 0;
        for (int k = 0; k < 64; k += 8)
            shown |= uint64_t(pixel_map[uint8_t(eight >> k)]) << k;
        std::memcpy(out + i, &shown, 8);
    }
    for (; i < count; ++i)
        out[i] = pixel_map[in[i]];
    return out;
}

namespace {

// The runs of bytes of the first `count` of `line_buffer` that are not the transparent colour,
// from the left, each handed to `put` (its first byte's index, its bytes as shown, its length)
// once translated when `translate` asks for it.  `line_buffer` stays as it is.
template <typename Put>
void for_each_run(uint32_t count, int16_t translate, Put put) {
    static uint8_t shown[line_buffer_size];
    const uint8_t* row = line_buffer;
    const uint8_t key = transparent_colour();
    for (uint32_t i = skip_key(row, 0, count, key); i < count; i = skip_key(row, i, count, key)) {
        uint32_t first = i;
        i = find_key(row, i, count, key);
        const uint8_t* bytes = row + first;
        if (translate) bytes = translated(bytes, shown + first, i - first);
        put(first, bytes, i - first);
    }
}

// ---- the paths of put_row, after translation and doubling -------------------------------------

// A picture frame: rows of shown width x bytes per pixel from the frame segment.  Bytes that
// would fall outside the frame are not written.
void row_to_frame(uint16_t segment, uint16_t x_bytes, uint16_t y, uint16_t count,
                  int16_t translate) {
    uint32_t row_width = uint32_t(display_state.shown_w) * pixel_bytes();
    if (y >= display_state.shown_h || x_bytes >= row_width) return;
    uint32_t n = std::min<uint32_t>(count, row_width - x_bytes);
    uint32_t at = pc::linear(segment, 0) + y * row_width + x_bytes;
    if (!transparent_on()) {
        pc::write_block(at, line_buffer, n);
        return;
    }
    for_each_run(n, translate, [at](uint32_t first, const uint8_t* bytes, uint32_t count) {
        pc::write_block(at + first, bytes, count);
    });
}

// The 8514/A: the row is a block of count x 1 pixels.  With a transparent colour the screen row
// is read back and only the other pixels of the new row replace it.
void row_to_8514(uint16_t x_bytes, uint16_t y, uint16_t count, int16_t translate) {
    pc::far_ptr row = far_of(line_buffer);
    if (transparent_on()) {
        count = std::min(count, spare_area);
        uint8_t* fresh = line_buffer + spare_area;
        std::memmove(fresh, line_buffer, count);
        ai_get_block(x_bytes, y, count, 1, row);
        for (uint16_t i = 0; i < count; ++i)
            if (fresh[i] != transparent_colour()) line_buffer[i] = shown_value(fresh[i], translate);
    }
    ai_put_block(x_bytes, y, count, 1, row);
}

// Linear 256-colour and hi-colour memory: one copy per window without transparency.
void row_to_linear(uint16_t x_bytes, uint16_t y, uint16_t count, int16_t translate) {
    uint32_t address = uint32_t(y) * display_state.line_bytes + x_bytes;
    if (!transparent_on()) {
        copy_to_screen(address, line_buffer, count);
        return;
    }
    uint16_t offset = select_address(address);
    uint32_t done = 0;
    for_each_run(count, translate, [&](uint32_t first, const uint8_t* bytes, uint32_t n) {
        offset = write_window(skip_window(offset, first - done), bytes, n);
        done = first + n;
    });
    skip_window(offset, count - done);
}

// Packed 16-colour memory: two pixels per byte, the left one in the low four bits.
void row_to_packed(uint16_t x_bytes, uint16_t y, uint16_t count, int16_t translate) {
    uint32_t address = uint32_t(y) * display_state.line_bytes + x_bytes / 2;
    uint16_t offset = select_address(address);
    if (transparent_on()) {
        // The bytes before the last shown pixel's byte are read in one block, take their shown
        // pixels and go back in one block, which leaves them as a read and a write per pixel
        // would.  The last byte goes pixel by pixel, so that the latches end as that leaves them;
        // and the bank ends where stepping over every pixel of the row leaves it.
        auto end = uint16_t(end_of_shown(line_buffer, count, transparent_colour()));
        uint16_t odd = x_bytes & 1;
        auto merged = [&](uint8_t byte, uint16_t i) __attribute__((always_inline)) {
            uint8_t v = line_buffer[i];
            if (v == transparent_colour()) return byte;
            v = shown_value(v, translate);
            return (odd + i) & 1 ? uint8_t((byte & 0x0F) | v << 4)
                                 : uint8_t((byte & 0xF0) | (v & 0x0F));
        };
        if (end > 0) {
            auto before = uint16_t((odd + end - 1) / 2);            // the bytes before the last one
            auto in_last = uint16_t(before ? before * 2 - odd : 0); // the last byte's first pixel
            uint8_t bytes[line_buffer_size / 2];
            read_window(offset, bytes, before);
            for (uint16_t i = 0; i < in_last; ++i)
                bytes[(odd + i) / 2] = merged(bytes[(odd + i) / 2], i);
            offset = write_window(select_address(address), bytes, before);
            for (uint16_t i = in_last; i < end; ++i) {
                if (line_buffer[i] == transparent_colour()) continue;
                uint8_t byte = pc::peek8(window_address(offset));
                pc::poke8(window_address(offset), merged(byte, i));
            }
        }
        uint32_t after = address + (uint32_t(x_bytes) + count) / 2 - x_bytes / 2;
        if (int16_t(after >> 16) != banks.cur_bank) select_address(after);
        return;
    }
    uint16_t i = 0;
    if ((x_bytes & 1) && count > 0) {
        uint8_t old = pc::peek8(window_address(offset));
        pc::poke8(window_address(offset), uint8_t((old & 0x0F) | line_buffer[0] << 4));
        step_offset(offset);
        i = 1;
    }
    uint8_t packed[line_buffer_size / 2];
    uint16_t whole = uint16_t((count - i) / 2);
    uint16_t k = 0;
    // Eight pixels at a time: the low four bits of each, and those of the next pixel above them,
    // make each even byte of `pairs` one packed byte.
    for (; k + 4 <= whole; k = uint16_t(k + 4), i = uint16_t(i + 8)) {
        uint64_t low = eight_bytes(line_buffer + i) & 0x0F0F0F0F0F0F0F0Fu;
        uint64_t pairs = low | low >> 4;
        const uint8_t four[4] = {uint8_t(pairs), uint8_t(pairs >> 16), uint8_t(pairs >> 32),
                                 uint8_t(pairs >> 48)};
        std::memcpy(packed + k, four, 4);
    }
    for (; k < whole; ++k, i = uint16_t(i + 2))
        packed[k] = uint8_t((line_buffer[i] & 0x0F) | line_buffer[i + 1] << 4);
    offset = write_window(offset, packed, whole);
    if (i < count) {
        uint8_t old = pc::peek8(window_address(offset));
        pc::poke8(window_address(offset), uint8_t((old & 0xF0) | (line_buffer[i] & 0x0F)));
    }
}

// One write in write mode 2: the bit mask selects the bits, a read loads the latches, and the
// written value spreads its four bits over the planes.
void planar_write(uint16_t offset, uint8_t mask, uint8_t value) {
    pc::outp(bit_mask_data, mask);
    pc::peek8(window_address(offset));
    pc::poke8(window_address(offset), value);
}

// Planar 16-colour memory in write mode 2, pixel by pixel: from `offset` (in the selected bank)
// with bit `mask`; the offset after the last pixel.  While the graphics controller's index is on
// the bit mask, the pixels of one byte that have the same value share one write under the bits of
// them all, which leaves the planes as a write per pixel does; the row's last pixel written goes
// alone, after the others of its byte, so that the bit mask and the latches are left as a write
// per pixel leaves them too.  (A bank routine may leave the index elsewhere: the writes then go
// one per pixel, as they always would.)
uint16_t planar_pixels(uint16_t offset, uint8_t mask, const uint8_t* pixels, uint16_t count,
                       int16_t translate) {
    bool transparent = transparent_on();
    // One past the last pixel written.
    auto end = uint16_t(transparent ? end_of_shown(pixels, count, transparent_colour()) : count);
    bool shared = end > 0 && pc::inp(graphics) == 0x08;
    uint16_t i = 0;
    while (i < count) {
        // The pixels of one byte, from bit `mask` down to bit 0 or the row's end.
        uint8_t values[8];
        uint8_t masks[8];
        int groups = 0;
        uint8_t last_mask = 0;
        uint8_t last_value = 0;
        do {
            uint8_t v = pixels[i];
            if (!transparent || v != transparent_colour()) {
                if (transparent) v = shown_value(v, translate);
                if (i + 1 == end) {
                    last_mask = mask;
                    last_value = v;
                } else {
                    int g = 0;
                    if (shared)
                        while (g < groups && values[g] != v)
                            ++g;
                    else
                        g = groups;
                    if (g == groups) {
                        values[g] = v;
                        masks[g] = 0;
                        ++groups;
                    }
                    masks[g] = uint8_t(masks[g] | mask);
                }
            }
            ++i;
            mask = uint8_t(mask >> 1 | mask << 7);
        } while (mask != 0x80 && i < count);
        for (int g = 0; g < groups; ++g)
            planar_write(offset, masks[g], values[g]);
        if (last_mask) planar_write(offset, last_mask, last_value);
        if (mask != 0x80) continue;
        step_offset(offset);
        if (offset == 0 && i < end) shared = pc::inp(graphics) == 0x08; // a new bank
    }
    return offset;
}

// Bit 7 - i of the result is bit `plane` of pixel i of the eight: the multiplication gathers the
// bits, one in each byte, into the top byte.
uint8_t plane_bits(uint64_t pixels, int plane) {
    uint64_t bits = (pixels >> plane) & low_bits;
    return uint8_t((bits * 0x8040201008040201u) >> 56);
}

// Whole bytes of eight pixels from plane byte `address` on, one plane at a time: write mode 0
// with every bit and the map mask on one plane, each plane's bytes in one block.  The registers
// are left as planar_state 1 leaves them.
void planar_bytes(uint32_t address, const uint8_t* pixels, uint16_t bytes) {
    static uint8_t plane_rows[4][line_buffer_size / 8];
    for (uint16_t b = 0; b < bytes; ++b, pixels += 8) {
        uint64_t eight = eight_bytes(pixels);
        for (int p = 0; p < 4; ++p)
            plane_rows[p][b] = plane_bits(eight, p);
    }
    reg_out(graphics, 0x05, 0x00);
    reg_out(graphics, 0x08, 0xFF);
    for (int p = 0; p < 4; ++p) {
        reg_out(sequencer, 0x02, uint8_t(1 << p));
        copy_to_screen(address, plane_rows[p], bytes);
    }
    reg_out(sequencer, 0x02, 0x0F);
    reg_out(graphics, 0x05, 0x02);
    pc::outp(graphics, 0x08);
}

// The registers as planar_state 1 leaves them, the bit mask aside: write mode 2 and nothing
// else in the mode register, no rotation or function, no set/reset, every plane in the map mask,
// and the indexes on the bit mask and the map mask.  Under them a byte of eight pixels goes to
// the planes alike in write mode 2 and through planar_bytes (the bank routines keep the
// indexes, and no other register of these).  The indexes are left as they were.
bool planar_state_1() {
    if (pc::inp(graphics) != 0x08 || pc::inp(sequencer) != 0x02) return false;
    if (pc::inp(sequencer + 1) != 0x0F) return false;
    uint8_t mode = reg_in(graphics, 0x05);
    uint8_t rotate = reg_in(graphics, 0x03);
    uint8_t enable = reg_in(graphics, 0x01);
    pc::outp(graphics, 0x08);
    return mode == 0x02 && rotate == 0 && enable == 0;
}

// A planar row with a transparent colour, from plane byte `address` and bit `first` (0-7, from
// the left) of it.  Runs of whole bytes whose eight pixels are all shown go plane by plane
// through planar_bytes, the rest pixel by pixel; the byte of the last pixel shown is always
// among the rest and goes last of all that are written, so that the registers, the latches and
// the bank are left as pixel-by-pixel writes leave them.
void planar_transparent_row(uint32_t address, uint8_t first, uint16_t count, int16_t translate) {
    const uint8_t* row = line_buffer;
    const uint8_t key = transparent_colour();
    auto end = uint16_t(end_of_shown(row, count, key)); // one past the last pixel shown
    uint16_t lead = std::min<uint16_t>(count, uint16_t((8 - first) & 7));
    // Whole byte k holds pixels lead + 8k to lead + 8k + 7; those before the last pixel's byte
    // may go as a block.
    uint16_t whole = end > lead ? uint16_t((end - lead - 1) / 8) : 0;
    auto shown_byte = [&](uint16_t k) {
        return !holds_zero(eight_bytes(row + lead + 8 * k) ^ eight_of(key));
    };
    // Pixel p lies in plane byte (first + p) / 8 from `address`, under bit (first + p) % 8.
    auto by_pixels = [&](uint16_t from, uint16_t to) {
        uint32_t bit = uint32_t(first) + from;
        planar_pixels(select_address(address + bit / 8), uint8_t(0x80 >> (bit & 7)), row + from,
                      uint16_t(to - from), translate);
    };
    uint16_t offset = select_address(address);
    uint16_t k = 0;
    while (k < whole && !shown_byte(k))
        ++k;
    if (k == whole || !planar_state_1()) {
        planar_pixels(offset, uint8_t(0x80 >> first), row, count, translate);
        return;
    }
    static uint8_t shown[line_buffer_size];
    uint16_t done = 0; // the pixels written
    while (k < whole) {
        uint16_t run = k;
        while (k < whole && shown_byte(k))
            ++k;
        auto from = uint16_t(lead + 8 * run);
        auto to = uint16_t(lead + 8 * k);
        if (from > done) by_pixels(done, from);
        const uint8_t* pixels = row + from;
        if (translate) pixels = translated(pixels, shown, uint16_t(to - from));
        planar_bytes(address + (first + from) / 8, pixels, uint16_t(k - run));
        done = to;
        while (k < whole && !shown_byte(k))
            ++k;
    }
    by_pixels(done, count);
}

// Planar 16-colour memory.  Pixels with a transparent colour, and those of the row's first and
// last bytes that share their byte with pixels outside the row, go one at a time in write mode
// 2; the whole bytes between them plane by plane.
void row_to_planar(uint16_t x_bytes, uint16_t y, uint16_t count, int16_t translate) {
    if (banks.planar_pending) {
        planar_state(1);
        banks.planar_pending = 0;
    }
    uint32_t address = uint32_t(y) * display_state.line_bytes + x_bytes / 8;
    uint8_t mask = uint8_t(0x80 >> (x_bytes & 7));
    if (transparent_on()) {
        planar_transparent_row(address, uint8_t(x_bytes & 7), count, translate);
        return;
    }
    uint16_t lead = std::min<uint16_t>(count, uint16_t((8 - (x_bytes & 7)) & 7));
    planar_pixels(select_address(address), mask, line_buffer, lead, translate);
    address += lead ? 1 : 0;
    uint16_t bytes = uint16_t((count - lead) / 8);
    if (bytes > 0) planar_bytes(address, line_buffer + lead, bytes);
    uint16_t done = uint16_t(lead + bytes * 8);
    if (done < count)
        planar_pixels(select_address(address + bytes), 0x80, line_buffer + done,
                      uint16_t(count - done), translate);
}

bool row_dropped(uint16_t y) {
    return y >= display_state.row_limit;
}

// The bytes of a screen row from `x_bytes` to the right edge of the screen: a row is cut there,
// so that what lies past the edge neither runs into the next row of video memory nor costs a
// write.  Picture frames cut their rows themselves.
uint32_t screen_room(uint16_t x_bytes, int16_t to_memory) {
    if (to_memory) return line_buffer_size;
    uint32_t width = uint32_t(display_state.screen_w) * pixel_bytes();
    return width > x_bytes ? width - x_bytes : 0;
}

// Each of the first `count` bytes twice, in place from the end, four at a time where they can.
void double_bytes(uint8_t* row, uint16_t count) {
    uint16_t i = count;
    for (; i % 4 != 0; --i)
        row[2 * i - 2] = row[2 * i - 1] = row[i - 1];
    for (; i > 0; i = uint16_t(i - 4)) {
        uint8_t four[4];
        std::memcpy(four, row + i - 4, 4);
        const uint8_t eight[8] = {four[0], four[0], four[1], four[1],
                                  four[2], four[2], four[3], four[3]};
        std::memcpy(row + 2 * (i - 4), eight, 8);
    }
}

// Translation (once, in place, unless the transparent path translates per pixel) and then the
// doubling of every byte.  A row that doubled would not fit `line_buffer` is cut to half of
// it first.  Returns the bytes of the prepared row.
uint16_t prepare_row(uint16_t count_bytes, int16_t translate) {
    count_bytes = std::min<uint16_t>(count_bytes, line_buffer_size);
    if (translate && !transparent_on()) translated(line_buffer, line_buffer, count_bytes);
    if (display.double_size) {
        count_bytes = std::min<uint16_t>(count_bytes, line_buffer_size / 2);
        double_bytes(line_buffer, count_bytes);
        count_bytes = uint16_t(count_bytes * 2);
    }
    return count_bytes;
}

void write_row(uint16_t segment, uint16_t x_bytes, uint16_t y, int16_t to_memory,
               uint16_t count_bytes, int16_t translate) {
    if (to_memory)
        row_to_frame(segment, x_bytes, y, count_bytes, translate);
    else if (display.active_8514)
        row_to_8514(x_bytes, y, count_bytes, translate);
    else if (options.color256)
        row_to_linear(x_bytes, y, count_bytes, translate);
    else if (display.packed16)
        row_to_packed(x_bytes, y, count_bytes, translate);
    else
        row_to_planar(x_bytes, y, count_bytes, translate);
}

void place_unscaled() {
    if (!options.x_margin_set) {
        int32_t left = (int32_t(display_state.screen_w) - display_state.shown_w) / 2;
        display_state.left = int16_t(std::max(left, 0));
    }
    if (!options.y_margin_set) {
        int32_t top = (int32_t(display_state.screen_h) - display_state.shown_h) / 2;
        display_state.top = int16_t(std::max(top, 0));
    }
    banks.placement_pending = 0;
}

} // namespace

bool row_writer::at(uint16_t y) {
    if (row_dropped(y)) return false;
    if (!prepared_) {
        prepared_ = true;
        room_ = screen_room(x_bytes_, to_memory_);
        // Doubling widens the row: only the bytes that end up on the screen are prepared.
        uint32_t kept = display.double_size ? (room_ + 1) / 2 : room_;
        count_bytes_ = uint16_t(std::min<uint32_t>(count_bytes_, kept));
        if (room_ > 0)
            count_bytes_ =
                uint16_t(std::min<uint32_t>(prepare_row(count_bytes_, translate_), room_));
    }
    if (room_ > 0) write_row(segment_, x_bytes_, y, to_memory_, count_bytes_, translate_);
    return true;
}

uint16_t pixel_bytes() {
    return display_state.bytes_pp ? display_state.bytes_pp : 1;
}

int16_t put_row(uint16_t segment, uint16_t x_bytes, uint16_t y, int16_t to_memory,
                uint16_t count_bytes, int16_t translate) {
    return row_writer(segment, x_bytes, to_memory, count_bytes, translate).at(y) ? 0 : -1;
}

unplaced_record begin_unplaced() {
    unplaced_record saved{display.scaling,    display.double_size, banks.placement_pending,
                          display_state.left, display_state.top,   picture_info.transparent};
    display.scaling = display.double_size = banks.placement_pending = 0;
    display_state.left = display_state.top = 0;
    picture_info.transparent = 0;
    return saved;
}

void end_unplaced(const unplaced_record& saved) {
    display.scaling = saved.scaling;
    display.double_size = saved.double_size;
    banks.placement_pending = saved.placement_pending;
    display_state.left = saved.left;
    display_state.top = saved.top;
    picture_info.transparent = saved.transparent;
}

int16_t put_line(uint16_t segment, uint16_t x, uint16_t y, int16_t to_memory, uint16_t count,
                 int16_t translate) {
    put_lines(segment, x, y, to_memory, count, translate, 1);
    return 0;
}

void put_lines(uint16_t segment, uint16_t x, uint16_t y, int16_t to_memory, uint16_t count,
               int16_t translate, uint16_t rows) {
    if (rows == 0) return;
    uint16_t b = pixel_bytes();
    count = std::min<uint16_t>(count, uint16_t(line_buffer_size / b));
    if (display.scaling) {
        put_scaled_lines(segment, x, y, to_memory, count, translate, rows);
        return;
    }
    if (banks.placement_pending) place_unscaled();
    int32_t left = to_memory ? 0 : display_state.left;
    int32_t top = to_memory ? 0 : display_state.top;
    row_writer writer(segment, uint16_t((x + left) * b), to_memory, uint16_t(count * b), translate);
    for (uint32_t r = 0; r < rows; ++r)
        writer.at(uint16_t(y + r + top));
}
