// The VGA core's register ports (ports.cpp) as its memory (memory.cpp) needs them: their claim at a
// reset, and the sequencer's memory mode index, whose chain-4 bit decides how the CPU reaches
// the planes.
#pragma once

#include <cstdint>

namespace pc::vga {

constexpr uint8_t seq_memory_mode = 0x04;

// Claims the card's ports (3C0h-3CFh, and the CRT controller and input status 1 at 3Bxh and
// 3Dxh) for the register handlers.
void claim_ports();

} // namespace pc::vga
