// The frame copies: the 8514/A through its block transfers in chunks of rows, linear memory
// through the bank window, planar and packed rows through put_row and the screen read-back.

#include "display/frames.h"

#include "display/adapter.h"
#include "display/banks.h"
#include "display/display_state.h"
#include "display/put_line.h"
#include "display/screen_read.h"
#include "display/video_window.h"
#include "platform/memory.h"
#include "shell/line_buffer.h"

#include <algorithm>

namespace {

// The 8514/A moves a rectangle in chunks of at most this many rows.
constexpr uint16_t chunk_rows = 48;

// The far address of byte `offset` of a frame.
pc::far_ptr frame_at(uint16_t frame_segment, uint32_t offset) {
    return {uint16_t(frame_segment + (offset >> 4)), uint16_t(offset & 0x0F)};
}

// A rectangle between a frame and the 8514/A, through the block functions in chunks of rows.
void blocks_8514(void (*block)(uint16_t, uint16_t, uint16_t, uint16_t, pc::far_ptr),
                 uint16_t frame_segment, uint16_t left, uint16_t top, uint16_t width,
                 uint16_t rows) {
    for (uint16_t r = 0; r < rows; r = uint16_t(r + chunk_rows)) {
        uint16_t n = std::min<uint16_t>(chunk_rows, uint16_t(rows - r));
        block(left, uint16_t(top + r), width, n, frame_at(frame_segment, uint32_t(r) * width));
    }
}

// A rectangle between a frame and the screen: the 8514/A's through `block` in chunks of rows,
// any other's a row at a time through `row` (the frame's address of the row, the screen row y,
// the width in bytes).
template <typename Row>
void frame_copy(void (*block)(uint16_t, uint16_t, uint16_t, uint16_t, pc::far_ptr),
                uint16_t frame_segment, uint16_t left, uint16_t top, uint16_t right,
                uint16_t bottom, Row row) {
    if (right <= left || bottom <= top) return;
    uint16_t width = uint16_t(right - left);
    uint16_t rows = uint16_t(bottom - top);
    uint32_t frame = pc::linear(frame_segment, 0);
    banks.planar_pending = 1;
    if (display.active_8514) {
        blocks_8514(block, frame_segment, left, top, width, rows);
        return;
    }
    for (uint16_t r = 0; r < rows; ++r, frame += width)
        row(frame, uint16_t(top + r), width);
}

} // namespace

void frame_to_screen(uint16_t frame_segment, uint16_t left, uint16_t top, uint16_t right,
                     uint16_t bottom) {
    frame_copy(ai_put_block, frame_segment, left, top, right, bottom,
               [left](uint32_t frame, uint16_t y, uint16_t width) {
                   if (display.linear_layout && !display.packed16) {
                       uint8_t row[4096];
                       uint16_t piece = 0;
                       for (uint16_t done = 0; done < width; done = uint16_t(done + piece)) {
                           piece = std::min<uint16_t>(uint16_t(width - done), sizeof row);
                           pc::read_block(frame + done, row, piece);
                           copy_to_screen(uint32_t(y) * display_state.line_bytes + left + done, row,
                                          piece);
                       }
                       return;
                   }
                   // Planar and packed rows are one byte per pixel in the frame: they go through
                   // put_row.
                   uint16_t n = std::min<uint16_t>(width, line_buffer_size);
                   pc::read_block(frame, line_buffer, n);
                   put_row(0xA000, left, y, 0, n, 0);
               });
}

void screen_to_frame(uint16_t frame_segment, uint16_t left, uint16_t top, uint16_t right,
                     uint16_t bottom) {
    frame_copy(ai_get_block, frame_segment, left, top, right, bottom,
               [left](uint32_t frame, uint16_t y, uint16_t width) {
                   uint8_t row[4096];
                   uint16_t piece = 0;
                   for (uint16_t done = 0; done < width; done = uint16_t(done + piece)) {
                       piece = std::min<uint16_t>(uint16_t(width - done), sizeof row);
                       read_screen_bytes(uint16_t(left + done), y, piece, row);
                       pc::write_block(frame + done, row, piece);
                   }
               });
}
