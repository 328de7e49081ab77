// The VESA BIOS extension (functions 4F00h, 4F01h, 4F02h, 4F05h) of the profiles that have one.
#pragma once

#include "platform/interrupts.h"
#include "platform/machine.h"

namespace pc::vesa {

// Adds the VESA functions to the video BIOS, for a profile with a VESA version; the modes it
// reports are the board's.
void reset(const machine_profile& profile);
bool present();
// Called by the video BIOS for AH=4Fh; true when handled.
bool service(regs& r);

} // namespace pc::vesa
