// AddressSanitizer's view of the program's near heap in the stand-in PC (near_guard.cpp).
#pragma once

namespace near_guard {

// Before the machine is started: the whole heap addressable again (the start clears it), and no
// blocks known.
void open_heap();
// After the start: the empty heap poisoned; blocks become addressable as they are taken.
void guard_heap();
// After the run: every block forgotten, here and in the stand-in PC's heap, and the machine
// stopped, so that the host storage a run took is given back within the run and the leak check
// of every input sees only what the program itself kept.
void close_heap();

} // namespace near_guard
