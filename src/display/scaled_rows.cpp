// Scaled rows: the widening and shrinking of a row by the scale (in millionths), the scaled
// placement, and the target rows each source row covers.

#include "display/display_state.h"
#include "display/picture_info.h"
#include "display/put_line.h"
#include "display/row_bytes.h"
#include "display/row_writer.h"
#include "shell/line_buffer.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace row_bytes;

constexpr uint64_t million = 1000000;

uint32_t scaled(uint32_t v) {
    return uint32_t(v * uint64_t(display.scale) / million);
}

// Keeps the source pixels at which the accumulator passes a whole million, copied down to the
// start of `line_buffer`; the number kept.  B bytes a pixel.
template <uint16_t B>
uint16_t shrink_pixels(uint16_t count) {
    uint8_t* row = line_buffer;
    const uint32_t scale = display.scale;
    uint32_t accumulator = 0;
    uint16_t kept = 0;
    for (uint16_t i = 0; i < count; ++i) {
        accumulator += scale;
        if (accumulator < million) continue;
        accumulator -= uint32_t(million);
        // Pixel i moves down to pixel kept (kept <= i): byte by byte, front to back.
        for (uint16_t k = 0; k < B; ++k)
            row[kept * B + k] = row[i * B + k];
        ++kept;
    }
    return kept;
}

// The widening's walk over a row of `count` source pixels from its end: each pixel gets the
// scale's whole millions of copies and its rest added to an accumulator, which gives one copy
// more whenever it passes a million.  `covers` hears of each pixel, from the last, with the
// target pixels from..end - 1 that it covers.
template <typename Covers>
void widening_walk(uint16_t count, Covers covers) {
    const auto whole = uint32_t(display.scale / million);
    const auto part = uint32_t(display.scale % million);
    uint32_t end = scaled(count);
    uint32_t accumulator = 0;
    for (uint16_t i = count; i-- > 0;) {
        uint32_t copies = whole;
        accumulator += part;
        if (accumulator >= million) {
            accumulator -= uint32_t(million);
            ++copies;
        }
        covers(i, end - copies, end);
        end -= copies;
    }
}

// Widens the row in place from its end: a pixel's copies lie at or after it, past the pixels
// still to come.  Pixels past the end of `line_buffer` are cut.  The pixels written.  B bytes a
// pixel.
template <uint16_t B>
uint16_t enlarge_pixels(uint16_t count) {
    uint8_t* row = line_buffer;
    uint32_t limit = line_buffer_size / B;
    widening_walk(count, [&](uint16_t i, uint32_t from, uint32_t end) {
        uint8_t pixel[B];
        std::memcpy(pixel, row + i * B, B);
        uint32_t to = std::min(end, limit);
        if constexpr (B == 1) {
            if (from < to) std::memset(row + from, pixel[0], to - from);
        } else {
            for (uint32_t j = from; j < to; ++j)
                std::memcpy(row + j * B, pixel, B);
        }
    });
    return uint16_t(std::min(scaled(count), limit));
}

// The widening of one-byte pixels at a scale under eight, as enlarge_pixels<1> widens them, from
// a plan of where each source pixel starts: the accumulator's walk depends only on the scale and
// the row's length, so the rows of a picture share one plan.  Each pixel is then written forward
// as eight bytes from its start, which cover its copies; the pixel after it writes over the rest.
uint16_t enlarge_bytes(uint16_t count) {
    struct widening_plan {
        uint32_t scale = 0;
        uint16_t count = 0;
        uint16_t first[line_buffer_size]; // each source pixel's first target pixel, cut at the end
    };
    static widening_plan plan;
    // Pixels cut at the end of the row buffer write their eight bytes past it, here.
    static uint8_t widened[line_buffer_size + 8];
    const uint32_t total = scaled(count);
    if (plan.scale != display.scale || plan.count != count) {
        widening_walk(count, [](uint16_t i, uint32_t from, uint32_t) {
            plan.first[i] = uint16_t(std::min<uint32_t>(from, line_buffer_size));
        });
        plan.scale = display.scale;
        plan.count = count;
    }
    const uint8_t* row = line_buffer;
    auto put = [&](uint16_t i, uint8_t pixel) {
        uint64_t eight = eight_of(pixel);
        std::memcpy(widened + plan.first[i], &eight, 8);
    };
    uint16_t i = 0;
    for (; i + 8 <= count; i = uint16_t(i + 8)) {
        uint64_t pixels = eight_bytes(row + i);
        for (uint16_t k = 0; k < 8; ++k)
            put(uint16_t(i + k), uint8_t(pixels >> (k * 8)));
    }
    for (; i < count; ++i)
        put(i, row[i]);
    uint32_t kept = std::min<uint32_t>(total, line_buffer_size);
    std::memcpy(line_buffer, widened, kept);
    return uint16_t(kept);
}

// The pixels of `b` bytes (1 to 4) through the routine made for their size.
uint16_t shrink_row(uint16_t count, uint16_t b) {
    switch (b) {
    case 2: return shrink_pixels<2>(count);
    case 3: return shrink_pixels<3>(count);
    case 4: return shrink_pixels<4>(count);
    default: return shrink_pixels<1>(count);
    }
}

uint16_t enlarge_row(uint16_t count, uint16_t b) {
    switch (b) {
    case 2: return enlarge_pixels<2>(count);
    case 3: return enlarge_pixels<3>(count);
    case 4: return enlarge_pixels<4>(count);
    default: return display.scale < 8 * million ? enlarge_bytes(count) : enlarge_pixels<1>(count);
    }
}

void place_scaled() {
    display_state.left =
        int16_t((int32_t(display_state.screen_w) - int32_t(scaled(picture_info.width))) / 2);
    display_state.top =
        int16_t((int32_t(display_state.screen_h) - int32_t(scaled(picture_info.height))) / 2);
    banks.placement_pending = 0;
}

} // namespace

// Picture rows y to y + rows - 1, all of the same pixels, scaled: each source row covers the
// target rows from scaled(y) to scaled(y + 1), so together they cover scaled(y) to
// scaled(y + rows); a shrunk row lands on scaled(y), and a target row takes the first source row
// that lands on it.  The pixels are widened or shrunk once.
void put_scaled_lines(uint16_t segment, uint16_t x, uint16_t y, int16_t to_memory, uint16_t count,
                      int16_t translate, uint16_t rows) {
    uint16_t b = pixel_bytes();
    if (banks.placement_pending) place_scaled();
    int32_t left = to_memory ? 0 : display_state.left;
    int32_t top = to_memory ? 0 : display_state.top;
    uint32_t first = scaled(y);
    uint16_t x_bytes = uint16_t((int32_t(scaled(x)) + left) * b);

    if (display.scale < million) {
        // Rows past the rows shown, and the row just written, are not written again; the target
        // rows of consecutive source rows are the same or next to each other.
        uint32_t last =
            std::min<uint32_t>(scaled(uint32_t(y) + rows - 1) + 1, display_state.shown_h);
        if (!display.first_row && first == uint32_t(display.last_row)) ++first;
        if (first >= last) return;
        uint16_t kept = shrink_row(count, b);
        row_writer writer(segment, x_bytes, to_memory, uint16_t(kept * b), translate);
        for (uint32_t r = first; r < last; ++r)
            writer.at(uint16_t(r + top));
        display.last_row = int16_t(last - 1);
        display.first_row = 0;
        return;
    }

    uint32_t last = std::min<uint32_t>(scaled(uint32_t(y) + rows), display_state.shown_h);
    if (first >= last) return; // every target row lies past the rows shown: nothing to widen
    // The pixels are translated before they are widened: the same bytes from fewer lookups.
    if (translate && !transparent_on()) {
        translated(line_buffer, line_buffer, uint32_t(count) * b);
        translate = 0;
    }
    uint16_t widened = uint16_t(enlarge_row(count, b) * b);
    row_writer writer(segment, x_bytes, to_memory, widened, translate);
    for (uint32_t r = first; r < last; ++r) {
        if (!writer.at(uint16_t(r + top))) continue;
        display.last_row = int16_t(r);
        display.first_row = 0;
    }
}
