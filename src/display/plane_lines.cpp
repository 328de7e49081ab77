/*
 * Takes planar picture rows one plane at a time and sends each either to the screen or to a frame
 * in memory. The start call clears the frame or puts the video registers into plane writing. Each
 * row call then clips against `display_state` and sets the map mask itself, so the planes may come
 * in any order. Doubling applies to the screen alone, and the end call hands the registers back to
 * the pixel writers.
 */
#include "display/plane_lines.h"

#include "display/banks.h"
#include "display/display_state.h"
#include "display/placement.h"
#include "display/video_window.h"
#include "platform/memory.h"

#include <algorithm>

namespace {

constexpr uint8_t planes_writing = 3; // planar_state: writing planes through the map mask
constexpr uint8_t all_planes = 0x0F;

// Each bit of `bits` twice, into `out` (2 x count bytes).
void double_bits(const uint8_t* bits, uint16_t count, uint8_t* out) {
    for (uint16_t i = 0; i < count; ++i) {
        // Multiplying a bit by 3 makes it a pair: 0xA0 becomes 0xCC, 0x00.
        uint16_t wide = 0;
        for (int b = 7; b >= 0; --b)
            wide = uint16_t(wide << 2 | ((bits[i] >> b) & 1) * 3);
        out[2 * i] = uint8_t(wide >> 8);
        out[2 * i + 1] = uint8_t(wide);
    }
}

void screen_plane_row(const uint8_t* bits, uint16_t count, uint32_t y, uint8_t plane) {
    if (y >= display_state.row_limit) return;
    // Rows start on a whole byte, so the left margin is rounded down to a multiple of 8 pixels: 13
    // starts at column 8.
    uint32_t left = uint32_t(std::max<int16_t>(display_state.left, 0)) / 8;
    uint32_t room = display_state.screen_w / 8u > left ? display_state.screen_w / 8u - left : 0;
    uint32_t n = std::min<uint32_t>(count, room);
    if (n == 0) return;
    set_map_mask(uint8_t(1u << plane));
    copy_to_screen(y * display_state.line_bytes + left, bits, n);
}

void frame_row(uint16_t segment, const uint8_t* bits, uint16_t count, uint16_t row, uint8_t plane) {
    uint16_t width = display_state.shown_w;
    if (row >= display_state.shown_h) return;
    uint32_t at = pc::linear(segment, 0) + uint32_t(row) * width;
    uint32_t pixels = std::min<uint32_t>(uint32_t(count) * 8, width);
    auto bit = uint8_t(1u << plane);
    // Bits are only ever set, so the four planes add up to a value of 0-15 only over a frame
    // zeroed beforehand.
    for (uint32_t x = 0; x < pixels; ++x)
        if (bits[x / 8] & (0x80 >> (x % 8))) pc::poke8(at + x, uint8_t(pc::peek8(at + x) | bit));
}

} // namespace

void start_plane_lines(uint16_t segment, int16_t to_memory) {
    if (to_memory) {
        zero_frame(segment, uint32_t(display_state.shown_w) * display_state.shown_h);
        return;
    }
    select_bank_zero();
    planar_state(0);
    planar_state(planes_writing);
}

void put_plane_line(uint16_t segment, int16_t to_memory, const uint8_t* bits, uint16_t count,
                    uint16_t row, uint8_t plane) {
    if (to_memory) {
        frame_row(segment, bits, count, row, plane);
        return;
    }
    uint32_t top = uint32_t(std::max<int16_t>(display_state.top, 0));
    if (!display.double_size) {
        screen_plane_row(bits, count, top + row, plane);
        return;
    }
    uint8_t wide[2 * 1024];
    // Keeps the doubled row within `wide`; bytes past 1024 are dropped.
    count = std::min<uint16_t>(count, sizeof wide / 2);
    double_bits(bits, count, wide);
    // With `top` 10, row 5 fills screen rows 20 and 21.
    for (uint32_t twice = 0; twice < 2; ++twice)
        screen_plane_row(wide, uint16_t(2 * count), top + 2u * row + twice, plane);
}

void end_plane_lines(int16_t to_memory) {
    if (to_memory) return;
    // The last row left the mask on a single plane.
    set_map_mask(all_planes);
    planar_state(0);
    select_bank_zero();
    // Makes row_to_planar call planar_state(1) before its next row.
    banks.planar_pending = 1;
}
