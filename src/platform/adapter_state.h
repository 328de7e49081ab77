// The display adapter's whole state as bytes: on a PC the screen, the board's registers and the
// BIOS's record of the mode outlive the program that set them, so the next program finds the
// picture still there.  The host keeps these bytes in a file between runs of the stand-in PC.
//
// A snapshot holds the machine profile's name, the chipset and the video memory size (a
// snapshot is put back only on the same board); the VGA registers of every unit with their
// selected indexes, the attribute flip-flop, the DAC with its address state and pixel mask, the
// latches, the whole video memory, the bank windows and the display timing; the chipset's own
// registers; the BIOS's memory of the mode; the video fields of the BIOS data area
// (0040h:0049h-0066h and 0040h:0084h-008Ah) and the graphics font vector 43h; and the 8514/A
// adapter (open or not, display size, frame, palette).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pc {

std::vector<uint8_t> save_adapter_state();

// Puts a snapshot back on the running machine.  False, with the reason in `error` and the
// machine as it was, when the bytes are not a snapshot of this machine's board.
bool restore_adapter_state(std::span<const uint8_t> bytes, std::string& error);

} // namespace pc
