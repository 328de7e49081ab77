// The tables of the video ROM: register values of the standard modes, the DAC's default
// colours and the 8 x 14 font.
#include "platform/video_bios.h"

#include "platform/vga/font.h"

#include <iterator>

namespace pc::video_bios {

// Sequencer: reset, clocking mode (bit 0: 8-dot characters), map mask, character map select,
// memory mode.  CRT controller: horizontal timing 00h-05h, vertical total 06h, overflow 07h,
// preset row scan 08h, maximum scan line 09h, cursor start/end 0Ah/0Bh, start address
// 0Ch/0Dh, cursor location 0Eh/0Fh, vertical retrace 10h/11h, vertical display end 12h,
// offset 13h, underline location 14h, vertical blanking 15h/16h, mode control 17h, line
// compare 18h.  Graphics controller: set/reset, enable set/reset, colour compare, data rotate,
// read map select, mode, miscellaneous, colour don't care, bit mask.  Attribute controller:
// palette 00h-0Fh, mode control 10h, overscan 11h, colour plane enable 12h, horizontal pixel
// panning 13h, colour select 14h.

const register_set text_registers{
    0x67,
    {0x03, 0x01, 0x03, 0x00, 0x02},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
     0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00},
};

const register_set planar350_registers{
    0xA3,
    {0x03, 0x01, 0x0F, 0x00, 0x06},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x40, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x83, 0x85, 0x5D, 0x28, 0x0F, 0x63, 0xBA, 0xE3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
     0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x01, 0x00, 0x0F, 0x00, 0x00},
};

const register_set planar480_registers{
    0xE3,
    {0x03, 0x01, 0x0F, 0x00, 0x06},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00, 0x40, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0xEA, 0x8C, 0xDF, 0x28, 0x00, 0xE7, 0x04, 0xE3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
     0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x01, 0x00, 0x0F, 0x00, 0x00},
};

const register_set chain4_registers{
    0x63,
    {0x03, 0x01, 0x0F, 0x00, 0x0E},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
     0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00},
};

namespace {

std::array<uint8_t, 192> make_ega_colours() {
    std::array<uint8_t, 192> c{};
    for (int v = 0; v < 64; ++v) {
        auto level = [v](int two_thirds, int one_third) {
            return uint8_t((((v >> two_thirds) & 1) * 2 + ((v >> one_third) & 1)) * 21);
        };
        c[v * 3 + 0] = level(2, 5);
        c[v * 3 + 1] = level(1, 4);
        c[v * 3 + 2] = level(0, 3);
    }
    return c;
}

// The 216 hues run in nine groups of 24: three intensities, each in three saturations.  A
// group walks round the colour circle from blue through magenta, red, yellow, green and cyan,
// one of the three components moving through the five levels at a time.
constexpr std::array<std::array<uint8_t, 5>, 9> hue_levels{{
    {0x00, 0x10, 0x1F, 0x2F, 0x3F},
    {0x1F, 0x27, 0x2F, 0x37, 0x3F},
    {0x2D, 0x31, 0x36, 0x3A, 0x3F},
    {0x00, 0x07, 0x0E, 0x15, 0x1C},
    {0x0E, 0x11, 0x15, 0x18, 0x1C},
    {0x14, 0x16, 0x18, 0x1A, 0x1C},
    {0x00, 0x04, 0x08, 0x0C, 0x10},
    {0x08, 0x0A, 0x0C, 0x0E, 0x10},
    {0x0B, 0x0C, 0x0D, 0x0F, 0x10},
}};

// For each of the 24 steps, the level index (0-4) of red, green and blue.
constexpr std::array<std::array<uint8_t, 3>, 24> hue_steps{{
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
}};

constexpr std::array<uint8_t, 16> grey_levels{0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                              0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};

std::array<uint8_t, 768> make_default_256_colours() {
    std::array<uint8_t, 768> c{};
    // 0-15: the CGA colours, which are the EGA codes of the text mode's palette registers.
    const std::array<uint8_t, 192>& ega = ega_colours();
    for (size_t i = 0; i < 16; ++i)
        for (size_t k = 0; k < 3; ++k)
            c[i * 3 + k] = ega[text_registers.attr[i] * 3 + k];
    for (size_t i = 0; i < 16; ++i)
        for (size_t k = 0; k < 3; ++k)
            c[(16 + i) * 3 + k] = grey_levels[i];
    size_t entry = 32;
    for (const auto& levels : hue_levels)
        for (const auto& step : hue_steps) {
            for (size_t k = 0; k < 3; ++k)
                c[entry * 3 + k] = levels[step[k]];
            ++entry;
        }
    return c; // 248-255 stay black
}

// The 8 x 16 glyphs keep their drawing within rows 1-14 except where they join their
// neighbours (box drawing, blocks), so dropping the first and the last row gives the 14-row
// font of the 350-line modes with the same letters and with the joining glyphs still joining.
std::array<uint8_t, 256 * 14> make_font_8x14() {
    std::array<uint8_t, 256 * 14> f{};
    const uint8_t* source = std::data(vga::font_8x16);
    for (size_t ch = 0; ch < 256; ++ch)
        for (size_t row = 0; row < 14; ++row)
            f[ch * 14 + row] = source[ch * 16 + row + 1];
    return f;
}

} // namespace

const std::array<uint8_t, 192>& ega_colours() {
    static const std::array<uint8_t, 192> c = make_ega_colours();
    return c;
}

const std::array<uint8_t, 768>& default_256_colours() {
    static const std::array<uint8_t, 768> c = make_default_256_colours();
    return c;
}

const std::array<uint8_t, 256 * 14>& font_8x14() {
    static const std::array<uint8_t, 256 * 14> f = make_font_8x14();
    return f;
}

} // namespace pc::video_bios
