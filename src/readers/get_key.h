// The key-wait routine of the whole program: a key from the keyboard (through the DOS console)
// or a key made from a mouse click, upper-cased.  The readers poll it between rows in mode 1;
// the menus, the viewing commands and the slide show wait in the other modes.
#pragma once

#include <cstdint>

constexpr int16_t key_wait = 0;      // wait; an extended key gives 0, its scan code follows
constexpr int16_t key_poll = 1;      // look once: 0 when nothing is there
constexpr int16_t key_wait_scan = 2; // wait; an extended key gives its scan code
constexpr int16_t key_wait_tree = 4; // as 0, for the directory tree's click mapping

constexpr int16_t key_enter = 13;
constexpr int16_t key_esc = 27;
constexpr int16_t key_space = 32;

// Set when the key get_key returned came from a mouse click, cleared when it came from the
// keyboard (the file menu reads it).
extern int16_t mouse_event;
// The slide show's flags that keys change while it runs: Space toggles the pause, ESC aborts.
extern int16_t slide_pause;
extern int16_t slide_abort;

int16_t get_key(int16_t mode);

// The mouse half (the input subsystem): looks at the mouse once, never waits, and sets
// `mouse_event` when a click makes a key.  The plain key a new press makes in this mode;
// `no_click` when there is nothing to report (no button down, a button held since its press
// was reported, a click on nothing); `click_stored` when the click made an extended key, which
// it stored in the keyboard buffer as the BIOS stores a typed one (0 and the scan code), so
// that get_key delivers it as a typed key.  Called only when a mouse is present.
int16_t click_to_key(int16_t mode);
constexpr int16_t no_click = -1;
constexpr int16_t click_stored = -2;

void reset_get_key();
