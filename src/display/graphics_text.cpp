#include "display/graphics_text.h"

#include "display/display_state.h"
#include "display/put_line.h"
#include "display/row_bytes.h"
#include "platform/memory.h"
#include "platform/vga/font.h"
#include "shell/line_buffer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr uint8_t kind_15_bit = 2;

uint16_t font_height() {
    return display.font.is_null() ? 16 : display.char_height;
}

// Row `row` of the glyph of character `c` in the current graphics font.
uint8_t glyph_row(uint8_t c, uint16_t row) {
    if (display.font.is_null()) return pc::vga::font_8x16[size_t(c) * 16 + row];
    uint32_t glyphs = pc::linear(display.font.segment, display.font.offset);
    return pc::peek8(glyphs + uint32_t(c) * display.char_height + row);
}

// The row's bytes are read and put back as one word, the lowest address lowest.
static_assert(std::endian::native == std::endian::little);

// The pixels of one font row of the line, in `line_buffer`; the number of pixels.  Each glyph
// bit covers `scale` pixels of its cell, cut at the cell's end and the row's.
uint16_t build_row(const text_grid& grid, const uint8_t* text, uint16_t count, int font_row) {
    uint16_t b = pixel_bytes();
    uint16_t width = std::min<uint16_t>(grid.width, uint16_t(line_buffer_size / b));
    uint8_t* row = line_buffer;
    std::memset(row, grid.background, size_t(width) * b);
    if (font_row < 0) return width;
    uint8_t ink = b == 1 ? grid.foreground : display_state.kind == kind_15_bit ? 0x7F : 0xFF;
    uint16_t scale = std::max<uint16_t>(1, uint16_t(grid.cell_width / 8));
    const uint64_t inks = row_bytes::eight_of(ink);
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t bits = glyph_row(text[i], uint16_t(font_row));
        uint32_t start = uint32_t(i) * grid.cell_width;
        uint32_t end = std::min<uint32_t>(start + grid.cell_width, width);
        if (b == 1 && scale == 1 && start + 8 <= end) {
            // The eight pixels of the glyph row at once: ink where a bit is set.
            uint64_t pixels = 0;
            std::memcpy(&pixels, row + start, 8);
            uint64_t set = row_bytes::bit_bytes(bits) * 0xFF;
            pixels = (inks & set) | (pixels & ~set);
            std::memcpy(row + start, &pixels, 8);
            continue;
        }
        for (; bits != 0; bits = uint8_t(bits & (bits - 1))) {
            // The set bits from the lowest: bit 7 is the glyph's first pixel.
            auto bit = uint32_t(7 - std::countr_zero(bits));
            uint32_t from = start + bit * scale;
            uint32_t to = std::min(from + scale, end);
            if (from < to) std::memset(row + from * b, ink, (to - from) * b);
        }
    }
    return width;
}

} // namespace

void draw_text_line(const text_grid& grid, const uint8_t* text, uint16_t count) {
    uint16_t height = font_height();
    if (height == 0) return; // a BIOS font of no rows draws nothing
    uint16_t repeat = uint16_t(grid.cell_height / height);
    uint16_t rest = uint16_t(grid.cell_height % height);
    if (repeat == 0) {
        repeat = 1;
        rest = 0;
    }
    int16_t translate = grid.translate && pixel_bytes() == 1;
    uint16_t y = grid.top;
    // A font row is put `times` rows running.
    auto put = [&](int font_row, uint16_t times) {
        if (times == 0) return;
        uint16_t width = build_row(grid, text, count, font_row);
        if (grid.put)
            grid.put(grid.left, y, width, translate, times);
        else
            put_lines(grid.segment, grid.left, y, grid.to_memory, width, translate, times);
        y = uint16_t(y + times);
    };
    for (uint16_t row = 0; row < height; ++row)
        put(row, repeat);
    if (!grid.transparent) put(-1, rest);
}
