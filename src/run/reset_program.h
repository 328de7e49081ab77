// The whole program's state put back as at start-up, subsystem by subsystem in a fixed order:
// what the tests, the fuzz targets and the benchmarks do to a fresh (or reused) stand-in PC
// before they run the program's parts on it.  The mode table (`mode_block`, part of the program
// file, from which the machine's board is built) and `line_buffer` (start-up allocates it on the
// machine) are not touched.
#pragma once

#include "platform/machine.h"

// Every subsystem's reset_* routine, in the order of reset_program.cpp.  A subsystem with state
// of its own adds its reset there.
void reset_program();

// The stand-in PC built from `setup`, the program reset as above, and `line_buffer` taken from
// the machine's near heap: how the tests, the fuzz targets and the benchmarks start the program
// on a machine.  `machine_started`, when given, runs once the machine stands and before the
// program is reset (the fuzz targets guard the near heap there).  False when the near heap has
// no room for the line buffer.
bool start_program(const pc::machine_setup& setup, void (*machine_started)() = nullptr);
