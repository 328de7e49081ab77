// The one row buffer of the viewer: every picture row is assembled here before it goes to the
// screen, and the scan-line output works on it in place.  Start-up allocates it from the near
// heap, so that its bytes have a DS offset DOS and BIOS calls can be given.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t line_buffer_size = 4096;

extern uint8_t* line_buffer;
