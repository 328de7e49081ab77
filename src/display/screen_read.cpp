// The screen read-back.  Rows go through the bank window in blocks (a plane at a time in the
// planar modes); columns a byte at a time.

#include "display/screen_read.h"

#include "display/adapter.h"
#include "display/banks.h"
#include "display/display_state.h"
#include "display/put_line.h"
#include "display/row_bytes.h"
#include "display/video_window.h"
#include "platform/memory.h"
#include "shell/dos_calls.h"
#include "shell/options.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace row_bytes;

enum class layout { planar, packed, linear };

// The layout the frame copies take a mode's rows in: linear wherever a frame is copied byte for
// byte.
layout frame_layout() {
    if (display.linear_layout && !display.packed16) return layout::linear;
    return display.packed16 ? layout::packed : layout::planar;
}

// The layout of the mode as its scan-line output writes it.
layout mode_layout() {
    if (!options.color256 && !display.packed16) return layout::planar;
    return display.packed16 ? layout::packed : layout::linear;
}

uint32_t line_address(uint32_t y) {
    return y * display_state.line_bytes;
}

// A planar row: one byte per pixel, bit p from plane p for planes 0 .. planes - 1, each plane's
// bytes read in one block through read map select.
void planar_row(uint16_t left, uint16_t y, uint16_t width, uint8_t* destination, uint8_t planes) {
    planar_state(2);
    uint32_t address = uint32_t(y) * display_state.line_bytes + left / 8;
    uint16_t first = left & 7;
    uint16_t bytes = uint16_t((first + width + 7) / 8);
    constexpr size_t widest = 0x10000 / 8 + 2; // the bytes of the widest row a uint16_t counts
    static uint8_t plane_rows[4][widest];
    planes = std::min<uint8_t>(planes, 4);
    for (uint8_t plane = 0; plane < planes; ++plane) {
        set_read_map(plane);
        copy_from_screen(address, plane_rows[plane], bytes);
    }
    // The eight pixels of plane byte j at once: each plane's bit of pixel i (from the left) is
    // spread to bit `plane` of byte i.
    static uint8_t pixels[widest * 8];
    for (uint16_t j = 0; j < bytes; ++j) {
        uint64_t eight = 0;
        for (uint8_t plane = 0; plane < planes; ++plane)
            eight |= bit_bytes(plane_rows[plane][j]) << plane;
        const uint8_t out[8] = {uint8_t(eight),       uint8_t(eight >> 8),  uint8_t(eight >> 16),
                                uint8_t(eight >> 24), uint8_t(eight >> 32), uint8_t(eight >> 40),
                                uint8_t(eight >> 48), uint8_t(eight >> 56)};
        std::memcpy(pixels + 8 * j, out, 8);
    }
    std::memcpy(destination, pixels + first, width);
}

// The bytes of the row are read in blocks; the offset steps past a byte once its right pixel is
// read, so a row that ends on a left pixel leaves the bank where its last byte lies.
void packed_row(uint16_t left, uint16_t y, uint16_t width, uint8_t* destination) {
    uint32_t address = uint32_t(y) * display_state.line_bytes + left / 2;
    uint16_t offset = select_address(address);
    if (width == 0) return;
    uint16_t first = left & 1;
    uint32_t bytes = (first + uint32_t(width) + 1) / 2;
    bool ends_left = (uint32_t(left) + width - 1) % 2 == 0;
    static uint8_t packed[0x10000 / 2 + 1]; // the bytes of the widest row a uint16_t counts
    offset = read_window(offset, packed, bytes - (ends_left ? 1 : 0));
    if (ends_left) packed[bytes - 1] = pc::peek8(window_address(offset));
    for (uint32_t i = 0; i < width; ++i) {
        uint8_t v = packed[(first + i) / 2];
        destination[i] = (first + i) & 1 ? uint8_t(v >> 4) : uint8_t(v & 0x0F);
    }
}

// A row of `count` bytes from byte `at` in the layout `l`, one byte per pixel in the 16-colour
// modes.
void row_bytes_of(layout l, uint16_t at, uint16_t y, uint16_t count, uint8_t* destination,
                  uint8_t planes) {
    if (l == layout::linear)
        copy_from_screen(line_address(y) + at, destination, count);
    else if (l == layout::packed)
        packed_row(at, y, count, destination);
    else
        planar_row(at, y, count, destination, planes);
}

// Bit p of each destination pixel of a column from plane p, for planes 0 .. planes - 1.
void planar_column(uint16_t y, uint16_t x, uint16_t count, uint8_t* destination, uint8_t planes) {
    std::memset(destination, 0, count);
    planar_state(2);
    uint8_t mask = uint8_t(0x80 >> (x % 8));
    for (uint8_t p = 0; p < planes && p < 4; ++p) {
        set_read_map(p);
        uint8_t bit = uint8_t(1 << p);
        for (uint16_t i = 0; i < count; ++i) {
            uint8_t byte = 0;
            copy_from_screen(line_address(uint32_t(y) + i) + x / 8, &byte, 1);
            if (byte & mask) destination[i] |= bit;
        }
    }
}

// Two pixels a byte, the left one in the low four bits, as the scan-line output stores them.
void packed_column(uint16_t y, uint16_t x, uint16_t count, uint8_t* destination) {
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t pair = 0;
        copy_from_screen(line_address(uint32_t(y) + i) + x / 2, &pair, 1);
        destination[i] = x & 1 ? uint8_t(pair >> 4) : uint8_t(pair & 0x0F);
    }
}

void linear_column(uint16_t y, uint16_t x, uint16_t count, uint8_t* destination) {
    uint16_t b = pixel_bytes();
    uint32_t at = line_address(y) + uint32_t(x) * b;
    for (uint16_t i = 0; i < count; ++i, at += display_state.line_bytes)
        copy_from_screen(at, destination + uint32_t(i) * b, b);
}

} // namespace

void read_screen_line(uint16_t y, uint16_t x, int16_t direction, uint16_t count,
                      uint8_t* destination, uint8_t planes) {
    if (count == 0) return;
    on_screen screen;
    if (display.active_8514) {
        bool row = direction == along_row;
        ai_get_block(x, y, row ? count : 1, row ? 1 : count, far_of(destination));
        return;
    }
    layout l = mode_layout();
    if (direction == along_row) {
        uint16_t b = l == layout::linear ? pixel_bytes() : 1;
        row_bytes_of(l, uint16_t(x * b), y, uint16_t(count * b), destination, planes);
    } else if (l == layout::planar) {
        planar_column(y, x, count, destination, planes);
    } else if (l == layout::packed) {
        packed_column(y, x, count, destination);
    } else {
        linear_column(y, x, count, destination);
    }
    if (l == layout::planar) banks.planar_pending = 1;
}

void read_screen_bytes(uint16_t x_bytes, uint16_t y, uint16_t count, uint8_t* destination) {
    banks.planar_pending = 1;
    if (display.active_8514)
        ai_get_block(x_bytes, y, count, 1, far_of(destination));
    else
        row_bytes_of(frame_layout(), x_bytes, y, count, destination, 4);
}

void read_screen_planes(uint16_t y, uint16_t x_byte, uint16_t bytes, uint8_t* destination) {
    on_screen screen;
    planar_state(2);
    for (uint8_t p = 0; p < 4; ++p) {
        set_read_map(p);
        copy_from_screen(line_address(y) + x_byte, destination + p * bytes, bytes);
    }
    banks.planar_pending = 1;
}
