// The 64 KB window onto video memory: addresses of the whole video memory reached through the
// bank the board's chipset selects (display/banks.h), the copies between a buffer and the screen
// that step from bank to bank, the screen clear and the planar register state.
#pragma once

#include "display/banks.h"

#include <cstdint>

constexpr uint32_t window_size = 0x10000;

// While one stands, reads and writes go to the screen itself, also while the picture being shown
// goes to a picture frame.
struct on_screen {
    int16_t frame_mode = banks.frame_mode;
    on_screen() { banks.frame_mode = 0; }
    ~on_screen() { banks.frame_mode = frame_mode; }
    on_screen(const on_screen&) = delete;
    on_screen& operator=(const on_screen&) = delete;
};

// Selects the bank of a video address and gives its offset in the window.
uint16_t select_address(uint32_t address);
// One step along video memory: the offset wraps to 0 at the end of the window, and the next
// bank is selected then.
void step_offset(uint16_t& offset);
// The linear address of `offset` in the window of the current bank.
uint32_t window_address(uint16_t offset);
// `count` bytes from `offset` of the selected bank on, in one block per window: where the window
// ends the next bank is selected, as step_offset does after each byte.  The offset after the
// last byte.
uint16_t write_window(uint16_t offset, const uint8_t* bytes, uint32_t count);
uint16_t read_window(uint16_t offset, uint8_t* bytes, uint32_t count);
// Passes over `count` bytes (at most 64 KB) as step_offset would over each.
uint16_t skip_window(uint16_t offset, uint32_t count);

// Bytes between linear video memory at `address` (bits 16 and up select the bank) and a buffer,
// stepping to the next bank where the copy crosses the end of the 64 KB window; at most 64 KB.
void copy_to_screen(uint32_t address, const uint8_t* source, uint32_t count);
void copy_from_screen(uint32_t address, uint8_t* destination, uint32_t count);

// Zeroes the video memory of the current mode.
void clear_screen();

// The planar register state: 0 normal, 1 write mode 2 through the bit mask register, 2 reading
// planes through read map select, 3 writing planes through the map mask.
void planar_state(uint8_t n);
// The planes written, once planar_state(3) selected the map mask; the plane read, once
// planar_state(2) selected read map select; the bits written, once planar_state(1) selected the
// bit mask.
void set_map_mask(uint8_t planes);
void set_read_map(uint8_t plane);
void set_bit_mask(uint8_t bits);
