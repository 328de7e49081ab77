// The one row buffer of the viewer: every picture row is assembled here before it goes to the
// screen, and the scan-line output works on it in place.  Start-up allocates it from the near
// heap, so that its bytes have a DS offset DOS and BIOS calls can be given.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t line_buffer_size = 4096;

extern uint8_t* line_buffer;

// The bytes of `line_buffer` the readers assemble a row in: line_buffer_size for the screen.  A
// run that keeps pictures at their own size (the converter) holds a wider buffer in a DOS block
// of conventional memory, where DOS reads still reach it, and sets its size here; everything
// the viewer does on the screen keeps to line_buffer_size.
extern uint32_t line_room;
// The widest room a run sets: rows of 16384 pixels of 4 bytes.
constexpr uint32_t widest_line_room = 65536;
