// The scan-out: what the monitor shows, read from video memory through the attribute
// controller and the DAC as the card's display pipeline does it.
#include "platform/vga/scan_out.h"

#include "platform/adapter_8514.h"
#include "platform/vga/vga.h"

#include <algorithm>

namespace pc::vga {

namespace {

// Turns the card's current registers and video memory into one picture of 32-bit colours. scan_out
// takes the 8514/A frame while that adapter is open; otherwise it settles the blanked cases and
// passes a black image to the drawer for the timing's pixel layout. Text and planar pixels go
// through the attribute registers and then the DAC table, packed and indexed ones straight to that
// table, and hi-colour and true-colour ones use neither. The drawers step from display_start by
// line_pitch, and the plane and packed readers wrap addresses within video memory.
constexpr uint8_t seq_clocking = 0x01;
constexpr uint8_t seq_character_map = 0x03;
constexpr uint8_t attr_mode_control = 0x10;
constexpr uint8_t attr_overscan = 0x11;
constexpr uint8_t attr_plane_enable = 0x12;
constexpr uint8_t attr_colour_select = 0x14;

uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r << 16 | g << 8 | b;
}

// Repeating the top bits makes full scale reach 255: 63 gives 252 | 3 = 255, and 32 gives 128 | 2
// = 130. The value must be at most 63, which dac_data_write ensures for DAC entries by masking
// with 3Fh.
uint32_t widen6(uint8_t v) {
    return uint32_t(v << 2 | v >> 4);
}
uint32_t widen5(uint32_t v) {
    return v << 3 | v >> 2;
}

// The 256 DAC entries as 8-bit colours, addressed through the pel mask.
struct dac_colours {
    std::array<uint32_t, 256> colour{};
    uint32_t operator[](uint8_t index) const { return colour[index]; }
};

dac_colours read_dac(const card_state& c) {
    dac_colours d;
    for (int i = 0; i < 256; ++i) {
        // The mask is applied while the table is built, so lookups need not repeat it. With mask
        // 0Fh, index 12h takes entry 2, bytes 6 to 8 of the DAC.
        int e = (i & c.dac_pel_mask) * 3;
        d.colour[i] = rgb(widen6(c.dac[e]), widen6(c.dac[e + 1]), widen6(c.dac[e + 2]));
    }
    return d;
}

// A 4-bit pixel through colour plane enable (12h), the palette registers (00h-0Fh) and colour
// select (14h: bits 2-3 give DAC bits 6-7, bits 0-1 give bits 4-5 when 10h bit 7 is set).
uint8_t attribute_colour(const card_state& c, uint8_t pixel) {
    uint8_t p = c.attr[pixel & c.attr[attr_plane_enable] & 0x0F] & 0x3F;
    uint8_t select = c.attr[attr_colour_select];
    // Example: palette value 3Ah with colour select 06h becomes 2Ah here when bit 7 is set, and
    // the next line makes it 6Ah; with bit 7 clear the result is 7Ah.
    if (c.attr[attr_mode_control] & 0x80) p = uint8_t((p & 0x0F) | (select & 0x03) << 4);
    return uint8_t(p | (select & 0x0C) << 4);
}

std::array<uint32_t, 16> sixteen_colours(const card_state& c, const dac_colours& dac) {
    std::array<uint32_t, 16> colours{};
    for (uint8_t i = 0; i < 16; ++i)
        colours[i] = dac[attribute_colour(c, i)];
    return colours;
}

// Plane 2 offset of character map 0-7 (sequencer 03h: map A bits 5, 3-2, map B bits 4, 1-0).
constexpr uint32_t font_map_offset[8] = {0x0000, 0x4000, 0x8000, 0xC000,
                                         0x2000, 0x6000, 0xA000, 0xE000};

void draw_text(const card_state& c, const dac_colours& dac, screen_image& image) {
    std::array<uint32_t, 16> colours = sixteen_colours(c, dac);
    uint8_t maps = c.seq[seq_character_map];
    // The split fields join into a map number: 04h selects map 1 (4000h) for A and map 0 for B,
    // while 20h selects map 4 (2000h) for A.
    uint32_t map_a = font_map_offset[(maps >> 3 & 4) | (maps >> 2 & 3)];
    uint32_t map_b = font_map_offset[(maps >> 2 & 4) | (maps & 3)];
    bool blink = c.attr[attr_mode_control] & 0x08;
    // A zero character height would divide by zero below, so 16 stands in for it.
    int cell_height = c.timing.char_height ? c.timing.char_height : 16;
    // Both divisions round down; a partial row or column at the edge keeps the black that scan_out
    // filled in.
    int columns = image.width / 8, rows = image.height / cell_height;
    uint32_t start = display_start(), pitch = line_pitch();
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            // Odd/even CPU writes put character and attribute in planes 0 and 1 of the same even
            // plane byte, so neighbouring cells lie two plane bytes apart.
            uint32_t cell = (start + uint32_t(row) * pitch + uint32_t(column) * 2) & ~1u;
            uint8_t code = plane_byte(cell, 0), attribute = plane_byte(cell, 1);
            // Attribute bit 3 picks the font map as well as the bright foreground. Glyphs start 32
            // bytes apart whatever the cell height.
            uint32_t glyph = ((attribute & 0x08) ? map_a : map_b) + code * 32u;
            uint32_t fore = colours[attribute & 0x0F];
            // With blinking on, attribute bit 7 is no colour bit: 9Fh gives background 1, but 9
            // with blinking off.
            uint32_t back = colours[blink ? (attribute >> 4 & 7) : attribute >> 4];
            for (int line = 0; line < cell_height; ++line) {
                uint8_t bits = plane_byte(glyph + uint32_t(line), 2);
                uint32_t* out =
                    &image.pixels[size_t(row * cell_height + line) * image.width + column * 8];
                for (int x = 0; x < 8; ++x)
                    out[x] = (bits << x & 0x80) ? fore : back;
            }
        }
}

void draw_planar(const card_state& c, const dac_colours& dac, screen_image& image) {
    std::array<uint32_t, 16> colours = sixteen_colours(c, dac);
    uint32_t start = display_start(), pitch = line_pitch();
    // Rounded up so that a width that is not a multiple of 8 still has its last pixels fetched.
    size_t bytes = (size_t(image.width) + 7) / 8;
    std::array<std::vector<uint8_t>, 4> planes;
    for (auto& plane : planes)
        plane.resize(bytes);
    for (int y = 0; y < image.height; ++y) {
        for (int p = 0; p < 4; ++p)
            read_plane(start + uint32_t(y) * pitch, p, planes[p].data(), bytes);
        uint32_t* out = &image.pixels[size_t(y) * image.width];
        for (int x = 0; x < image.width; ++x) {
            // The leftmost pixel is the top bit: x = 10 reads bit 5 of byte 1. Plane p then
            // supplies bit p of the pixel.
            int bit = 7 - (x & 7);
            size_t at = size_t(x) / 8;
            uint8_t pixel = 0;
            for (int p = 0; p < 4; ++p)
                pixel |= uint8_t((planes[p][at] >> bit & 1) << p);
            out[x] = colours[pixel];
        }
    }
}

// The low nibble is the left pixel, so byte 52h shows colour 2, then 5. These index the DAC table
// directly, without the palette registers.
void draw_packed4(const dac_colours& dac, screen_image& image) {
    uint32_t start = display_start(), pitch = line_pitch();
    std::vector<uint8_t> line((size_t(image.width) + 1) / 2);
    for (int y = 0; y < image.height; ++y) {
        read_packed(start + uint32_t(y) * pitch, line.data(), line.size());
        uint32_t* out = &image.pixels[size_t(y) * image.width];
        for (int x = 0; x < image.width; ++x) {
            uint8_t pair = line[size_t(x) / 2];
            out[x] = dac[uint8_t((x & 1) ? pair >> 4 : pair & 0x0F)];
        }
    }
}

// Pixels of one or more bytes (low address first) and how a pixel's bytes become a colour.
struct byte_format {
    pixel_layout layout;
    uint32_t bytes;
    // One signature serves all formats; red_first matters only to true_colour, and dac only to
    // indexed_colour.
    uint32_t (*colour)(const uint8_t* b, bool red_first, const dac_colours& dac);
};

uint32_t indexed_colour(const uint8_t* b, bool, const dac_colours& dac) {
    return dac[b[0]];
}

uint32_t hi15_colour(const uint8_t* b, bool, const dac_colours&) {
    uint32_t w = uint32_t(b[0] | b[1] << 8);
    return rgb(widen5(w >> 10 & 31), widen5(w >> 5 & 31), widen5(w & 31));
}

uint32_t hi16_colour(const uint8_t* b, bool, const dac_colours&) {
    uint32_t w = uint32_t(b[0] | b[1] << 8);
    return rgb(widen5(w >> 11 & 31), widen6(uint8_t(w >> 5 & 63)), widen5(w & 31));
}

// Only three bytes are read, so the fourth byte of an rgb32 pixel has no effect.
uint32_t true_colour(const uint8_t* b, bool red_first, const dac_colours&) {
    return red_first ? rgb(b[0], b[1], b[2]) : rgb(b[2], b[1], b[0]);
}

constexpr byte_format byte_formats[] = {
    {pixel_layout::chain4, 1, indexed_colour}, {pixel_layout::linear8, 1, indexed_colour},
    {pixel_layout::hi15, 2, hi15_colour},      {pixel_layout::hi16, 2, hi16_colour},
    {pixel_layout::rgb24, 3, true_colour},     {pixel_layout::rgb32, 4, true_colour},
};

void draw_bytes(const card_state& c, const dac_colours& dac, const byte_format& format,
                screen_image& image) {
    uint32_t start = display_start(), pitch = line_pitch();
    // Holds just the visible bytes of a line; the pitch between lines may differ.
    std::vector<uint8_t> line(size_t(image.width) * format.bytes);
    for (int y = 0; y < image.height; ++y) {
        read_packed(start + uint32_t(y) * pitch, line.data(), line.size());
        uint32_t* out = &image.pixels[size_t(y) * image.width];
        for (int x = 0; x < image.width; ++x)
            out[x] = format.colour(&line[size_t(x) * format.bytes], c.timing.red_first, dac);
    }
}

// The 8514/A's own display: the top left of its frame buffer through its palette.
screen_image frame_8514() {
    // Clamping keeps negative sizes out of the allocation and each row inside the frame buffer's
    // own row length.
    int width = std::clamp(adapter_8514::display_width(), 0, adapter_8514::frame_width);
    int height = std::clamp(adapter_8514::display_height(), 0, adapter_8514::frame_height);
    screen_image image{width, height, std::vector<uint32_t>(size_t(width) * size_t(height))};
    const zeroed_bytes& frame = adapter_8514::frame();
    const std::array<uint8_t, 768>& palette = adapter_8514::palette();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            size_t at = size_t(y) * adapter_8514::frame_width + size_t(x);
            // Positions past the end of the frame show palette entry 0. Palette bytes are used as
            // they are, without the 6-bit widening.
            const uint8_t* entry = &palette[(at < frame.size() ? frame[at] : 0) * 3u];
            image.pixels[size_t(y) * size_t(width) + size_t(x)] = rgb(entry[0], entry[1], entry[2]);
        }
    return image;
}

} // namespace

screen_image scan_out() {
    if (adapter_8514::is_open()) return frame_8514();
    // device_card rather than card: card would mark all video memory as written and make the next
    // clear zero all of it.
    const card_state& c = device_card();
    screen_image image{c.timing.width, c.timing.height, {}};
    image.pixels.assign(size_t(image.width) * image.height, 0);
    // Screen off (sequencer 01h bit 5): black.  Palette address source clear: the attribute
    // controller shows the overscan colour.
    if (c.seq[seq_clocking] & 0x20) return image;
    dac_colours dac = read_dac(c);
    // Tested after screen off, so black wins when both conditions hold. The overscan value indexes
    // the masked DAC table directly.
    if (!(c.attr_index & 0x20)) {
        image.pixels.assign(image.pixels.size(), dac[c.attr[attr_overscan]]);
        return image;
    }
    switch (c.timing.layout) {
    case pixel_layout::text: draw_text(c, dac, image); break;
    case pixel_layout::planar4: draw_planar(c, dac, image); break;
    case pixel_layout::packed4: draw_packed4(dac, image); break;
    default:
        // A layout without an entry in byte_formats draws nothing and leaves the image black.
        for (const byte_format& format : byte_formats)
            if (format.layout == c.timing.layout) draw_bytes(c, dac, format, image);
        break;
    }
    return image;
}

} // namespace pc::vga
