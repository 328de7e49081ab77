// Text on graphics screens: one line of characters drawn row by row through put_line in the
// current graphics font (8 pixels wide, `display.char_height` rows; the built-in 8 x 16 font
// unless the mode took the BIOS font), as the GIF plain-text block and the messages draw it.
#pragma once

#include <cstdint>

struct text_grid {
    uint16_t segment = 0xA000; // put_line's destination: the screen or a picture frame
    int16_t to_memory = 0;     // rows go to the picture frame at `segment`
    uint16_t left = 0;         // picture position of the line's first pixel
    uint16_t top = 0;
    uint16_t width = 0; // grid width in pixels: each row put is this wide
    uint16_t cell_width = 8;
    uint16_t cell_height = 16;
    uint8_t foreground = 15;
    uint8_t background = 0;
    int16_t transparent = 0; // no rows of background below the glyph rows
    int16_t translate = 0;   // the colours go through pixel_map (one-byte-per-pixel modes only)
    // Where the rows go instead of put_lines when set (a picture kept at its own size).
    void (*put)(uint16_t x, uint16_t y, uint16_t count, int16_t translate, uint16_t rows) = nullptr;
};

// Draws `count` characters of `text` as one line of the grid, from `top` down: each font row is
// widened by cell width / 8 (at least 1) and put cell height / font height times (at least
// once); unless the grid is transparent the rest of the cell height follows as background rows.
// A character covers its cell width from its start.  Set glyph bits take the foreground index;
// in modes of more than one byte per pixel they are white (bytes 7Fh in the 15-bit class, FFh
// otherwise).  The rows go through `line_buffer`.
void draw_text_line(const text_grid& grid, const uint8_t* text, uint16_t count);
