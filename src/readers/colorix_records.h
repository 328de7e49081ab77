// The on-disk records of ColoRIX ("RIX3") and EGA Paint screen pictures, shared by the ColoRIX
// reader and the ColoRIX / EGA Paint writer.  Fields of more than one byte are byte arrays in
// the file's order (little-endian), read with le16 (readers/input.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

// The first 10 bytes of a ColoRIX file.  The palette follows (16 or 256 entries of red, green,
// blue, 0-63 each), then the rows, top row first: one byte a pixel for 256 colours; for 16
// colours the four plane rows of width / 8 bytes of each row, plane 0 first.
struct colorix_header_record {
    char signature[4]; // "RIX3"
    uint8_t width[2];
    uint8_t height[2];
    uint8_t palette_type;
    uint8_t storage_type;
};

static_assert(sizeof(colorix_header_record) == 10);
static_assert(offsetof(colorix_header_record, width) == 4);
static_assert(offsetof(colorix_header_record, height) == 6);
static_assert(offsetof(colorix_header_record, palette_type) == 8);
static_assert(offsetof(colorix_header_record, storage_type) == 9);

// An EGA Paint file: the 16 EGA palette register values, then the whole 640-pixel screen as four
// planes of 80 bytes a row, in the plane order of ega_paint_planes.  Its length tells its height.
constexpr uint16_t ega_paint_registers = 16;
constexpr uint16_t ega_paint_width = 640;
constexpr uint16_t ega_paint_row_bytes = ega_paint_width / 8;
constexpr uint8_t ega_paint_planes[4] = {0, 2, 1, 3};
constexpr uint32_t ega_paint_length(uint16_t height) {
    return ega_paint_registers + 4u * ega_paint_row_bytes * height;
}
static_assert(ega_paint_length(350) == 112016);
static_assert(ega_paint_length(480) == 153616);

// The header's palette and storage types of the files this program writes: a palette of 6-bit
// values, rows stored as they are.
constexpr uint8_t colorix_palette_type = 0xAF;
constexpr uint8_t colorix_storage_type = 0;

// The ColoRIX screen modes: a file's extension names the screen it was made on, found by the
// number of colours and the screen's height (the first mode whose limit the height does not
// pass, among those of the screen's width when a mode names one).
struct colorix_screen_mode {
    char extension[4];
    uint16_t colours;
    uint16_t height_limit;
    uint16_t only_width; // the screen width the mode is for; 0: any
    uint16_t width;      // the mode's screen
    uint16_t height;
};

constexpr colorix_screen_mode colorix_screen_modes[] = {
    {"SCR", 16, 350, 0, 640, 350},  {"SCP", 16, 480, 0, 640, 480},
    {"SCG", 16, 600, 0, 800, 600},  {"SCU", 16, 0xFFFF, 0, 1024, 768},
    {"SCI", 256, 200, 0, 320, 200}, {"SCW", 256, 350, 0, 640, 350},
    {"SCL", 256, 400, 0, 640, 400}, {"SCQ", 256, 480, 360, 360, 480},
    {"SCF", 256, 480, 0, 640, 480}, {"SCY", 256, 540, 0, 720, 540},
    {"SCN", 256, 600, 0, 800, 600}, {"SCO", 256, 0xFFFF, 0, 1024, 768},
};

// The mode of a screen of `colours` colours, width w and height h.
constexpr const colorix_screen_mode& colorix_screen_mode_of(uint16_t colours, uint16_t w,
                                                            uint16_t h) {
    for (const colorix_screen_mode& m : colorix_screen_modes)
        if (m.colours == colours && h <= m.height_limit && (m.only_width == 0 || m.only_width == w))
            return m;
    return colorix_screen_modes[std::size(colorix_screen_modes) - 1];
}
