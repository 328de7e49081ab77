// The window: the stand-in PC's screen in an SDL2 window at an integer scale, in real time.
// At every wait of the program it takes the host's events (keys into the BIOS buffer as the PC
// delivers them, the mouse to the mouse driver, closing the window as Ctrl-Break), shows the
// screen when the stand-in PC's display may have changed since it last showed it (and when the
// desktop asks), and sleeps in the wait for the host's next event otherwise.
#pragma once

#include "platform/clock.h"

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct window_run {
    SDL_Window* window = nullptr;
    std::string program_name; // the title's first word
    std::string note_prefix;  // "zelk: " before notes on standard error
    int fixed_scale = 0;      // --scale; 0: chosen by the screen's width
    int scale = 1;
    int width = 0, height = 0;    // the screen image the window shows
    std::vector<uint32_t> pixels; // that image at the scale
    std::string title;
    uint32_t last_shown = 0;                  // SDL ticks of the last presentation
    uint64_t shown_generation = ~uint64_t(0); // pc::display_generation() it showed
    uint32_t last_polled = 0;                 // SDL ticks of the last poll that took events
    uint8_t buttons = 0;                      // mouse buttons held: bit 0 left, 1 right, 2 middle
    int close_requests = 0;
};

// Loads SDL (sdl.h), starts its video and opens the window; false, with the reason in `error`, when
// there is no display to open it on.
bool window_open(window_run& w, std::string& error);

// One turn of a waiting loop.  A second close of the window, while the program goes on after
// the Ctrl-Break of the first, ends the run (pc::process_exit with `status_stopped`).
void window_idle(window_run& w, pc::wait_kind kind);
// At a poll of the keyboard: takes the events and redraws, at most every few milliseconds.
void window_poll(window_run& w);

void window_close(window_run& w);

} // namespace host
