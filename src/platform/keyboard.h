// The BIOS keyboard: the 16-entry type-ahead buffer at 0040h:001Eh with its head and tail
// words, as a PC fills it (ASCII code and scan code), and int 16h over it.
#pragma once

#include <cstdint>

namespace pc::keyboard {

void reset();
// A key as the keyboard interrupt stores it; false when the buffer is full (the PC beeps).
bool push(uint8_t ascii, uint8_t scan);
bool key_waiting();
// Takes the next key (scan << 8 | ascii), waiting through the idle service when none is there.
uint16_t read_key();

} // namespace pc::keyboard
