// The VESA BIOS extension (functions 4F00h, 4F01h, 4F02h, 4F03h, 4F05h) of the profiles that
// have one.
#pragma once

#include "platform/interrupts.h"
#include "platform/machine_profile.h"

#include <cstdint>
#include <vector>

namespace pc::vesa {

// Adds the VESA functions to the video BIOS: for a profile with a VESA version, the modes of
// the profile's board that its version knows and its memory holds; for a board built from a
// mode table that names the VESA chipset, a VBE 1.2 BIOS over the table's AX=4F02h modes, with
// the table's memory and window granularity.
void reset(const machine_profile& profile, const board_description& board);
// Forgets the modes (machine_stop).
void stop();
bool present();
// Called by the video BIOS for AH=4Fh; true when handled.
bool service(regs& r);

// One mode of the VESA board.
struct vesa_mode {
    uint16_t number;
    uint16_t width;
    uint16_t height;
    uint8_t bits_per_pixel; // 4 (planar), 8, 15, 16, 24, 32
    bool oem;               // a number of the board maker's own (reported by VBE 1.2 only)
};

// The modes the BIOS reports, in the order of its mode list: those of the board's mode table
// that its version knows and its memory holds.
const std::vector<vesa_mode>& modes();
// A mode as the video BIOS sets it: AX=4F02h, BX = the number.
board_mode board_mode_of(const vesa_mode& mode);

} // namespace pc::vesa
