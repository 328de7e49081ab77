// The description of the picture being read (`picture_info`) and of the source its rows come
// from (`source_desc`): each reader's header pass fills what its format has, the decode pass,
// the row fetches and the scan-line output read it.
#pragma once

#include <cstdint>

// Where the rows come from and how they are to be converted.
struct source_desc_record {
    uint8_t bits = 0;               // bits per pixel of one plane, or per sample
    uint8_t depth = 0;              // bits per pixel in all
    uint8_t bytes_pp = 0;           // bytes of one pixel in the fetched row
    uint8_t samples = 0;            // samples per pixel
    uint16_t row_bytes = 0;         // bytes of one row in the file (of one plane for PCX)
    uint16_t row_pixels = 0;        // the count a row fetch returns
    uint16_t height = 0;            // rows of the picture
    uint16_t width = 0;             // pixels per row
    uint16_t current_row = 0;       // screen row of the next fetched row (bottom-up sources)
    uint8_t* row_buffer = nullptr;  // where a row fetch puts the row: `line_buffer`
    uint16_t rows_left = 0;         // rows not fetched yet
    uint8_t pixels_per_byte = 0;    // 8 / bits for packed rows, else 1
    uint8_t planes = 0;             // planes (PCX, BMP); TIFF: the planar configuration
    uint16_t source_kind = 0;       // 3 PCX, 7 Targa and SSTV, 11 BMP, 12 TIFF, 14 screen read-back
    uint16_t packing = 0;           // run-length / PackBits / LZW, by format
    uint16_t rgb_order = 0;         // 24-bit pixels: 0 blue first, 1 red first
    uint16_t photometric = 0;       // TIFF photometric interpretation
    uint8_t first_call = 0;         // 1 until the row fetch has done its one-time set-up
    uint16_t colour_mode = 0;       // 0 no palette, 1 palette in palette_ref, 3 quantized
    uint8_t* palette_ref = nullptr; // the palette belonging to the rows
    uint8_t translate = 0;          // the translate flag for put_line
    uint8_t source_class = 0;       // pixel class of fetched rows
    uint8_t display_class = 0;      // pixel class of the screen mode
    uint16_t strips = 0;            // TIFF: strips in the picture
    uint16_t rows_per_strip = 0;    // TIFF
    uint32_t* strip_offsets = nullptr;     // TIFF: 32-bit file offsets
    uint32_t* strip_byte_counts = nullptr; // TIFF: the byte counts of the strips as read
    uint16_t loads_per_strip = 0;          // TIFF: buffer loads per strip
    uint16_t rows_per_load = 0;            // TIFF: rows read into the input buffer at a time
    uint16_t scale_flag = 0;               // Targa row fetch (SSTV): every fetched byte times 4
    uint16_t start_row = 0;                // Targa: screen row of the file's first row
    uint16_t end_row = 0;                  // Targa: the row after the last one
    uint16_t start_column = 0;             // Targa: column of the first pixel of each file row
    int8_t row_step = 0;                   // Targa: +1 top-down, -1 bottom-up
    int8_t column_step = 0;                // Targa: +1 left to right, -1 right to left
};

struct picture_info_record {
    uint16_t width = 0;        // pixels (GIF: logical screen width)
    uint16_t height = 0;       // rows
    uint16_t colours = 0;      // 1 << bits per pixel in 16 bits; 0 for true colour
    uint8_t palette[768] = {}; // 256 entries red, green, blue, 8 bits each
    uint16_t palette_kind = 0; // 0 no palette, 1 palette holds the picture's palette
    uint16_t load_palette = 0; // the display palette is to be loaded for this picture
    char info_text[80] = {};   // NUL-terminated description from the header pass
    uint16_t macbinary = 0;    // the file starts with a 128-byte MacBinary header
    uint16_t interlaced = 0;   // rows come in the four-pass GIF order
    uint16_t image_height = 0; // rows of the current LZW image
    uint16_t code_size = 0;    // GIF: LZW minimum code size; TIFF: bits per sample
    uint16_t samples = 0;      // samples per pixel of LZW rows
    uint16_t transparent = 0;  // pixels of `transparent_index` are not drawn
    uint16_t transparent_index = 0;
    uint16_t compression = 0; // TIFF compression value
    uint16_t rle_targa = 0;   // the Targa file is run-length packed
    source_desc_record source_desc;
};

extern picture_info_record picture_info;

void reset_picture_info();
