// The character services of int 10h: cursor, display page, scrolling, reading and writing
// characters and the teletype, in text mode (cells of character and attribute at B800h) and in
// the graphics modes (glyphs of the font vector 43h points to, drawn into video memory).
#include "platform/video_bios.h"

#include "platform/memory.h"
#include "platform/ports.h"

#include <algorithm>

namespace pc::video_bios {

namespace {

constexpr uint16_t text_segment = 0xB800;
constexpr uint8_t text_pages = 8;

void write_crtc(uint8_t index, uint8_t value) {
    outp(crtc_port, index);
    outp(crtc_port + 1, value);
}

bool text_mode() {
    return vga::device_card().timing.layout == vga::pixel_layout::text;
}

struct cell {
    uint8_t row;
    uint8_t column;
};

uint16_t columns() {
    return std::max<uint16_t>(1, peek16(bda(bda_columns)));
}
// The rows byte is kept by EGA and VGA BIOSes only; a CGA has 25.
uint8_t rows() {
    uint8_t last = peek8(bda(bda_rows));
    return last ? uint8_t(last + 1) : 25;
}
uint8_t active_page() {
    return peek8(bda(bda_page));
}

cell cursor_of(uint8_t page) {
    uint16_t v = peek16(bda(uint16_t(bda_cursor + (page & 7) * 2)));
    return {uint8_t(v >> 8), uint8_t(v)};
}

void set_cursor_of(uint8_t page, cell c) {
    poke16(bda(uint16_t(bda_cursor + (page & 7) * 2)), uint16_t(c.row << 8 | c.column));
    if ((page & 7) == active_page()) program_cursor();
}

// ---- Text cells ------------------------------------------------------------------------------

uint32_t cell_address(uint8_t page, uint8_t row, uint16_t column) {
    uint32_t start = uint32_t(page & 7) * peek16(bda(bda_page_size));
    return linear(text_segment, 0) + ((start + (uint32_t(row) * columns() + column) * 2) & 0x7FFF);
}

// ---- Graphics cells --------------------------------------------------------------------------

// Bytes of video memory that one character column of one scan line covers, and the period of
// the pattern that fills it with a colour.
struct cell_geometry {
    size_t bytes;
    size_t pixel_bytes;
};

cell_geometry geometry(vga::pixel_layout layout) {
    using vga::pixel_layout;
    switch (layout) {
    case pixel_layout::planar4: return {4, 4}; // one byte in each plane
    case pixel_layout::packed4: return {4, 1};
    case pixel_layout::hi15:
    case pixel_layout::hi16: return {16, 2};
    case pixel_layout::rgb24: return {24, 3};
    case pixel_layout::rgb32: return {32, 4};
    default: return {8, 1};
    }
}

// The vram offset of character column `column` on scan line `line`.
size_t line_address(uint32_t line, uint16_t column) {
    vga::pixel_layout layout = vga::device_card().timing.layout;
    size_t pitch = current_mode().line_bytes;
    if (layout == vga::pixel_layout::planar4) return (line * pitch + column) * 4;
    return line * pitch + column * geometry(layout).bytes;
}

bool sixteen_colours() {
    vga::pixel_layout layout = vga::device_card().timing.layout;
    return layout == vga::pixel_layout::planar4 || layout == vga::pixel_layout::packed4;
}

// The bytes that paint one character column of one scan line in `colour`.
std::vector<uint8_t> fill_pattern(uint8_t colour) {
    vga::pixel_layout layout = vga::device_card().timing.layout;
    cell_geometry g = geometry(layout);
    std::vector<uint8_t> pattern(g.bytes, 0);
    for (size_t i = 0; i < g.bytes; ++i) {
        switch (layout) {
        case vga::pixel_layout::planar4: pattern[i] = colour >> (i % 4) & 1 ? 0xFF : 0x00; break;
        case vga::pixel_layout::packed4: pattern[i] = uint8_t((colour & 0x0F) * 0x11); break;
        default: pattern[i] = i % g.pixel_bytes == 0 ? colour : 0; break;
        }
    }
    return pattern;
}

void fill_graphics_cells(uint8_t row, uint16_t left, uint16_t right, uint8_t colour) {
    zeroed_bytes& vram = vga::device_card().vram;
    std::vector<uint8_t> pattern = fill_pattern(colour);
    uint8_t height = peek8(bda(bda_char_height));
    for (uint32_t line = uint32_t(row) * height; line < uint32_t(row + 1) * height; ++line)
        for (uint16_t column = left; column <= right; ++column) {
            size_t at = line_address(line, column);
            if (at + pattern.size() > vram.size()) continue;
            vga::video_memory_written(uint32_t(at), pattern.size());
            std::copy(pattern.begin(), pattern.end(), vram.begin() + ptrdiff_t(at));
        }
}

void copy_graphics_cells(uint8_t from, uint8_t to, uint16_t left, uint16_t right) {
    zeroed_bytes& vram = vga::device_card().vram;
    uint8_t height = peek8(bda(bda_char_height));
    for (uint32_t i = 0; i < height; ++i) {
        size_t source = line_address(from * height + i, left);
        size_t target = line_address(to * height + i, left);
        size_t count = line_address(0, uint16_t(right + 1)) - line_address(0, left);
        if (std::max(source, target) + count > vram.size()) continue;
        vga::video_memory_written(uint32_t(target), count);
        std::copy_n(vram.begin() + ptrdiff_t(source), count, vram.begin() + ptrdiff_t(target));
    }
}

// One pixel of a glyph; in the 16-colour modes bit 7 of the colour exclusive-ors the pixel.
void put_pixel(uint32_t x, uint32_t y, uint8_t colour) {
    zeroed_bytes& vram = vga::device_card().vram;
    vga::pixel_layout layout = vga::device_card().timing.layout;
    size_t pitch = current_mode().line_bytes;
    bool xor_mode = sixteen_colours() && (colour & 0x80);
    if (layout == vga::pixel_layout::planar4) {
        size_t at = (y * pitch + x / 8) * 4;
        uint8_t bit = uint8_t(0x80 >> (x & 7));
        if (at + 4 > vram.size()) return;
        vga::video_memory_written(uint32_t(at), 4);
        for (size_t p = 0; p < 4; ++p) {
            bool on = colour >> p & 1;
            uint8_t& b = vram[at + p];
            if (xor_mode)
                b = uint8_t(on ? b ^ bit : b);
            else
                b = uint8_t(on ? b | bit : b & ~bit);
        }
        return;
    }
    if (layout == vga::pixel_layout::packed4) {
        size_t at = y * pitch + x / 2;
        if (at >= vram.size()) return;
        vga::video_memory_written(uint32_t(at), 1);
        unsigned shift = (x & 1) ? 4 : 0;
        uint8_t value = uint8_t((colour & 0x0F) << shift);
        uint8_t& b = vram[at];
        b = xor_mode ? uint8_t(b ^ value) : uint8_t((b & ~(0x0F << shift)) | value);
        return;
    }
    size_t pixel_bytes = geometry(layout).pixel_bytes;
    size_t at = y * pitch + x * pixel_bytes;
    if (at + pixel_bytes > vram.size()) return;
    vga::video_memory_written(uint32_t(at), pixel_bytes);
    vram[at] = colour;
    std::fill_n(vram.begin() + ptrdiff_t(at + 1), pixel_bytes - 1, 0);
}

void draw_glyph(uint8_t ch, uint8_t row, uint16_t column, uint8_t colour) {
    far_ptr font = get_vector(0x43);
    uint8_t height = peek8(bda(bda_char_height));
    bool xor_mode = sixteen_colours() && (colour & 0x80);
    for (uint32_t line = 0; line < height; ++line) {
        uint8_t bits = peek8(linear(font.segment, font.offset) + uint32_t(ch) * height + line);
        for (uint32_t x = 0; x < 8; ++x) {
            bool on = bits & (0x80 >> x);
            if (!on && xor_mode) continue;
            put_pixel(uint32_t(column) * 8 + x, uint32_t(row) * height + line,
                      on ? colour : uint8_t(0));
        }
    }
}

// ---- The services ----------------------------------------------------------------------------

// Writes `count` characters from the cursor of `page`: with their attribute (AH=09h) or into
// the cells' present attribute (AH=0Ah); in graphics modes in colour `attribute`.
void write_characters(uint8_t page, uint8_t ch, uint8_t attribute, uint16_t count,
                      bool with_attribute) {
    cell at = cursor_of(page);
    if (text_mode()) {
        uint32_t cells = uint32_t(columns()) * rows();
        uint32_t first = uint32_t(at.row) * columns() + at.column;
        for (uint32_t i = 0; i < count && first + i < cells; ++i) {
            uint32_t address = cell_address(page, 0, uint16_t(first + i));
            poke8(address, ch);
            if (with_attribute) poke8(address + 1, attribute);
        }
        return;
    }
    for (uint32_t i = 0; i < count && at.column + i < columns(); ++i)
        draw_glyph(ch, at.row, uint16_t(at.column + i), attribute);
}

// AH=06h (up) / 07h (down): scrolls the window rows top-bottom, columns left-right by `lines`
// (0: clears it), filling with blanks in `attribute` (graphics modes: colour).
void scroll(bool up, uint8_t lines, uint8_t attribute, cell top_left, cell bottom_right) {
    uint8_t bottom = std::min<uint8_t>(bottom_right.row, uint8_t(rows() - 1));
    uint16_t right = std::min<uint16_t>(bottom_right.column, uint16_t(columns() - 1));
    uint8_t top = top_left.row;
    uint16_t left = top_left.column;
    if (top > bottom || left > right) return;
    uint8_t height = uint8_t(bottom - top + 1);
    if (lines == 0 || lines > height) lines = height;
    uint8_t page = active_page();
    for (uint8_t i = 0; i < height; ++i) {
        uint8_t row = up ? uint8_t(top + i) : uint8_t(bottom - i);
        bool from_window = i + lines < height;
        uint8_t source = up ? uint8_t(row + lines) : uint8_t(row - lines);
        if (!text_mode()) {
            if (from_window)
                copy_graphics_cells(source, row, left, right);
            else
                fill_graphics_cells(row, left, right, attribute);
            continue;
        }
        for (uint16_t column = left; column <= right; ++column) {
            uint16_t value = from_window ? peek16(cell_address(page, source, column))
                                         : uint16_t(attribute << 8 | ' ');
            poke16(cell_address(page, row, column), value);
        }
    }
}

// AH=0Eh: the teletype: bell, backspace, line feed and carriage return act, other characters
// are written at the cursor, which moves on; past the last row the screen scrolls up.
void teletype(uint8_t ch, uint8_t colour) {
    uint8_t page = active_page();
    cell at = cursor_of(page);
    switch (ch) {
    case 0x07: return;
    case 0x08:
        if (at.column > 0) --at.column;
        break;
    case 0x0A: ++at.row; break;
    case 0x0D: at.column = 0; break;
    default:
        write_characters(page, ch, colour, 1, false);
        if (++at.column >= columns()) {
            at.column = 0;
            ++at.row;
        }
        break;
    }
    if (at.row >= rows()) {
        at.row = uint8_t(rows() - 1);
        uint8_t fill = 0;
        if (text_mode()) fill = peek8(cell_address(page, at.row, at.column) + 1);
        scroll(true, 1, fill, {0, 0}, {at.row, uint8_t(columns() - 1)});
    }
    set_cursor_of(page, at);
}

} // namespace

void program_cursor() {
    uint8_t page = active_page();
    cell at = cursor_of(page);
    uint32_t location = peek16(bda(bda_page_start)) / 2 + uint32_t(at.row) * columns() + at.column;
    write_crtc(0x0E, uint8_t(location >> 8));
    write_crtc(0x0F, uint8_t(location));
}

bool character_service(regs& r) {
    switch (r.ah()) {
    case 0x01: // CH start line (bit 5: hidden), CL end line
        poke16(bda(bda_cursor_shape), r.cx);
        write_crtc(0x0A, uint8_t(r.ch() & 0x3F));
        write_crtc(0x0B, uint8_t(r.cl() & 0x1F));
        return true;
    case 0x02: set_cursor_of(r.bh(), {r.dh(), r.dl()}); return true;
    case 0x03: {
        cell at = cursor_of(r.bh());
        r.dx = uint16_t(at.row << 8 | at.column);
        r.cx = peek16(bda(bda_cursor_shape));
        return true;
    }
    case 0x05: // AL page: the CRTC start address moves to it
        if (!text_mode() || r.al() >= text_pages) return true;
        poke8(bda(bda_page), r.al());
        poke16(bda(bda_page_start), uint16_t(r.al() * peek16(bda(bda_page_size))));
        write_crtc(0x0C, uint8_t(peek16(bda(bda_page_start)) / 2 >> 8));
        write_crtc(0x0D, uint8_t(peek16(bda(bda_page_start)) / 2));
        program_cursor();
        return true;
    case 0x06:
    case 0x07:
        scroll(r.ah() == 0x06, r.al(), r.bh(), {r.ch(), r.cl()}, {r.dh(), r.dl()});
        return true;
    case 0x08: { // character and attribute at the cursor of page BH
        if (!text_mode()) {
            r.ax = 0;
            return true;
        }
        cell at = cursor_of(r.bh());
        r.ax = peek16(cell_address(r.bh(), at.row, at.column));
        return true;
    }
    case 0x09: write_characters(r.bh(), r.al(), r.bl(), r.cx, true); return true;
    case 0x0A: write_characters(r.bh(), r.al(), r.bl(), r.cx, false); return true;
    case 0x0E: teletype(r.al(), r.bl()); return true;
    default: return false;
    }
}

} // namespace pc::video_bios
