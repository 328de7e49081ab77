// Scan-line output: every picture row reaches the screen (or a picture frame in conventional
// memory) through `put_line`, which places and scales it, and `put_row`, which converts it to the
// memory layout of the mode and writes it through the 64 KB window, switching banks through the
// board's chipset.  The bank state, the bank routines of the 29 chipsets (banks.cpp), the display
// start, the screen clear, the frame copies and the planar register state live here too.
#pragma once

#include <cstdint>

// The bank state.
struct bank_record {
    int16_t cur_bank = 0;    // the 64 KB bank the next set_bank selects
    int16_t last_bank = 99;  // the bank last programmed into the board; 99: none
    uint8_t bank_count = 0;  // video memory in 64 KB units for the mode; <= 1: no switching
    uint8_t mem_units = 0;   // video memory in 64 KB units: banks at or above it are not selected
    uint8_t bank_factor = 1; // 64 / the mode's window granularity in KB
    uint8_t odd_bank = 0;    // odd banks appear at segment B000h (TRI88BR)
    int16_t frame_mode = 0;  // rows go to a picture frame; a bank step moves the frame segment
    uint8_t vesa_win_a = 1;  // the VESA bank routine positions window A
    uint8_t vesa_win_b = 0;  // and window B
    uint16_t ati_port = 0;   // extended register port of the ATI boards (C000h:0010h)
    int16_t placement_pending = 0; // the next row computes the margins
    int16_t planar_pending = 0;    // the next planar row selects write mode 2
    uint8_t planar = 0;            // the planar register state last set by planar_state
    // The segment the window of the current bank (or the frame being written) starts at.
    uint16_t window_segment = 0xA000;
};

extern bank_record banks;

// Bytes per pixel of the current mode (1 when the display state gives none).
uint16_t pixel_bytes();

// Writes `count` pixels of `line_buffer` as picture row `y` from picture pixel `x`; `to_memory`
// sends it to the frame at `segment`.  Always 0: a row past the row limit is dropped silently.
int16_t put_line(uint16_t segment, uint16_t x, uint16_t y, int16_t to_memory, uint16_t count,
                 int16_t translate);
// The same `count` pixels as each of the picture rows y to y + rows - 1, as that many put_line
// calls that each got the row afresh would write them; the row is scaled, translated and doubled
// once.
void put_lines(uint16_t segment, uint16_t x, uint16_t y, int16_t to_memory, uint16_t count,
               int16_t translate, uint16_t rows);
// Drawing at screen positions over the picture on the screen (text, a redraw through the colour
// map, a second picture, the message boxes): begin_unplaced sets aside and clears the scaling,
// the doubling, the pending placement, the margins and the transparent colour, so that put_line
// writes row y from pixel x of the screen as they stand; end_unplaced puts them back.
struct unplaced_record {
    int16_t scaling = 0;
    int16_t double_size = 0;
    int16_t placement_pending = 0;
    int16_t left = 0;
    int16_t top = 0;
    uint16_t transparent = 0;
};
unplaced_record begin_unplaced();
void end_unplaced(const unplaced_record& saved);

// The device-level writer: the row already placed, position and length in bytes.  0, or -1
// when the row is at or past the row limit.
int16_t put_row(uint16_t segment, uint16_t x_bytes, uint16_t y, int16_t to_memory,
                uint16_t count_bytes, int16_t translate);

// Bytes between linear video memory at `address` (bits 16 and up select the bank) and a buffer,
// stepping to the next bank where the copy crosses the end of the 64 KB window; at most 64 KB.
void copy_to_screen(uint32_t address, const uint8_t* source, uint32_t count);
void copy_from_screen(uint32_t address, uint8_t* destination, uint32_t count);

// Selects `cur_bank` on the board (interrupts off around it); next_bank steps to the bank after.
void set_bank();
void next_bank();
// The window segment of bank k: A000h, or B000h for odd banks on the odd-bank board.
uint16_t bank_segment(int16_t k);

// The first displayed pixel's address (up to 19 bits), with the chipset's extension bits.
void set_display_start(uint32_t address);

// Zeroes the video memory of the current mode.
void clear_screen();

// Copy the rectangle left..right-1, top..bottom-1 between a picture frame (rows of right - left
// bytes packed one after another from `frame_segment`:0) and the screen.  left and right count
// bytes of a row (pixels times bytes per pixel; pixels in the 16-colour modes).
void frame_to_screen(uint16_t frame_segment, uint16_t left, uint16_t top, uint16_t right,
                     uint16_t bottom);
void screen_to_frame(uint16_t frame_segment, uint16_t left, uint16_t top, uint16_t right,
                     uint16_t bottom);

// Reads `count` bytes of screen row `y` from byte `x_bytes` into `destination` (one byte per
// pixel in the 16-colour modes; a near block on the 8514/A), as screen_to_frame reads its rows.
void screen_row(uint16_t x_bytes, uint16_t y, uint16_t count, uint8_t* destination);

// The planar register state: 0 normal, 1 write mode 2 through the bit mask register, 2 reading
// planes through read map select, 3 writing planes through the map mask.
void planar_state(uint8_t n);

// Index/data register pairs: write index i to the port, then read or write port + 1.
uint8_t reg_in(uint16_t port, uint8_t index);
void reg_out(uint16_t port, uint8_t index, uint8_t value);
// reg[index] = (old AND keep) OR bits.
void reg_merge(uint16_t port, uint8_t index, uint8_t keep, uint8_t bits);

// The bank state as at start-up.
void reset_banks();
