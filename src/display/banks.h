// The bank state and the bank routines of the 29 chipsets: the 64 KB bank selected through the
// board's chipset, the display start with the chipset's extension bits, and the index/data
// register pairs the routines program.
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

// Selects `cur_bank` on the board (interrupts off around it); next_bank steps to the bank after.
void set_bank();
void next_bank();
// Bank 0 selected again: the decoders' last step on every exit.
void select_bank_zero();
// The window segment of bank k: A000h, or B000h for odd banks on the odd-bank board.
uint16_t bank_segment(int16_t k);

// The first displayed pixel's address (up to 19 bits), with the chipset's extension bits.
void set_display_start(uint32_t address);

// Index/data register pairs: write index i to the port, then read or write port + 1.
uint8_t reg_in(uint16_t port, uint8_t index);
void reg_out(uint16_t port, uint8_t index, uint8_t value);
// reg[index] = (old AND keep) OR bits.
void reg_merge(uint16_t port, uint8_t index, uint8_t keep, uint8_t bits);

// The bank state as at start-up.
void reset_banks();
