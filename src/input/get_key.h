// The key-wait routine of the whole program: a key from the keyboard (through the DOS console)
// or a key made from a mouse click, upper-cased.  The readers poll it between rows in mode 1;
// the menus, the viewing commands and the slide show wait in the other modes.  The mouse half,
// `click_to_key`, and the record of what the screen shows that it reads are the input
// subsystem's (input/clicks.h).
#pragma once

#include "input/clicks.h"
#include "shell/keys.h"

#include <cstdint>

// The slide show's flags that keys change while it runs: Space toggles the pause, ESC aborts.
extern int16_t slide_pause;
extern int16_t slide_abort;

// Keys waiting are taken first.  Otherwise, with a mouse present, a new press of a button is
// turned into a key (input/clicks.h) and delivered as if it had been typed: a slide show's
// Enter and ESC go through the same slide-show handling, and an extended key arrives as a
// typed one does in the mode (0 and then its scan code in modes 0 and 4).
int16_t get_key(int16_t mode);

void reset_get_key();
