// The BIOS keyboard: the 16-entry type-ahead buffer at 0040h:001Eh with its head and tail
// words, as a PC fills it (ASCII code and scan code), and int 16h over it.
//
// The buffer is a ring of (scan << 8 | ascii) words between the start and end words at
// 0040h:0080h and 0040h:0082h (001Eh and 003Eh): the head (0040h:001Ah) is the next key to
// read, the tail (0040h:001Ch) the next free slot; head = tail is empty, so the ring holds at
// most 15 keys.  An extended key is stored with ASCII 00h (or E0h for the enhanced keyboard's
// grey keys) and its scan code.
#pragma once

#include <cstdint>
#include <optional>

namespace pc::keyboard {

// Empties the buffer, clears the shift and break flags and installs int 16h (00h/10h read,
// 01h/11h peek with the zero flag set when empty, 02h shift flags, 05h store a key) and the
// BIOS's Ctrl-Break vector 1Bh, whose handler sets bit 7 of 0040h:0071h.
void reset();
// A key as the keyboard interrupt stores it; false when the buffer is full (the PC beeps).
bool push(uint8_t ascii, uint8_t scan);
// Ctrl-Break as the keyboard interrupt handles it: the buffer is emptied, int 1Bh is called and
// the key 0000h is stored.
void press_break();
bool key_waiting();
// The next key without taking it.
std::optional<uint16_t> peek_key();
// Takes the next key (scan << 8 | ascii) as stored, waiting through the idle service when none
// is there.
uint16_t read_key();

} // namespace pc::keyboard
