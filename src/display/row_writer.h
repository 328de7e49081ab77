// The row paths' shared pieces inside display/: the writer that puts one prepared row at one or
// more screen rows, the translation through the pixel map, and the scaled rows.
#pragma once

#include <cstdint>

// The transparent colour is on: its pixels leave the screen as it is.
bool transparent_on();

// `count` bytes through pixel_map from `in` to `out` (which may be `in`), eight at a time where
// they can: the bytes as shown, which are `in` itself under the identity.
const uint8_t* translated(const uint8_t* in, uint8_t* out, uint32_t count);

// One row put at one or more screen rows as put_row puts it at each: cut at the right edge of
// the screen and prepared (translated, doubled) once, at the first row that is not dropped; the
// writes leave `line_buffer` as they found it.
class row_writer {
  public:
    row_writer(uint16_t segment, uint16_t x_bytes, int16_t to_memory, uint16_t count_bytes,
               int16_t translate)
        : segment_(segment), x_bytes_(x_bytes), to_memory_(to_memory), count_bytes_(count_bytes),
          translate_(translate) {}

    // The row at screen row y; false when y is at or past the row limit.
    bool at(uint16_t y);

  private:
    uint16_t segment_;
    uint16_t x_bytes_;
    int16_t to_memory_;
    uint16_t count_bytes_;
    int16_t translate_;
    bool prepared_ = false;
    uint32_t room_ = 0;
};

// put_lines with the scaling on: the rows placed, widened or shrunk, at their scaled rows.
void put_scaled_lines(uint16_t segment, uint16_t x, uint16_t y, int16_t to_memory, uint16_t count,
                      int16_t translate, uint16_t rows);
