// The window: the stand-in PC's screen in an SDL2 window, in real time.  The window opens once,
// at a size that fits the desktop, and keeps the size the user gives it; every mode is drawn
// into it as a PC monitor shows it, as a 4:3 picture, at a whole multiple when one fits, with
// black bars around it.  F11 toggles full screen: the program never gets that key from the
// window (none of its commands uses it).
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

// Where the screen is drawn in the window, in window pixels.
struct frame_rect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const frame_rect&, const frame_rect&) = default;
};

// The frame of a screen of `screen_width` x `screen_height` in a window of that size: 4:3, the
// mode's width (or, for a mode taller than 4:3, its height) times the largest whole number that
// fits, centred; when not even once fits, the largest 4:3 frame that does.
frame_rect screen_frame(int window_width, int window_height, int screen_width, int screen_height);

struct window_run {
    SDL_Window* window = nullptr;
    std::string program_name; // the title's first word
    std::string note_prefix;  // "zelk: " before notes on standard error
    int fixed_scale = 0;      // --scale: the window opens at that many times 640 x 480
    int window_width = 0, window_height = 0; // as last drawn
    int width = 0, height = 0;               // the screen image the window shows
    frame_rect frame;                        // where it is drawn
    std::vector<uint32_t> pixels;            // the window's content
    std::vector<int> columns;                // the screen column of each frame column
    std::string title;
    uint32_t last_shown = 0;                  // SDL ticks of the last presentation
    uint64_t shown_generation = ~uint64_t(0); // pc::display_generation() it showed
    uint32_t last_polled = 0;                 // SDL ticks of the last poll that took events
    uint8_t buttons = 0;                      // mouse buttons held: bit 0 left, 1 right, 2 middle
    int close_requests = 0;
    uint64_t frames_shown = 0; // presentations of the screen in this run
};

// Loads SDL (sdl.h), starts its video and opens the window; false, with the reason in `error`, when
// there is no display to open it on.
bool window_open(window_run& w, std::string& error);

// One turn of a waiting loop.  A second close of the window, while the program goes on after
// the Ctrl-Break of the first, ends the run (pc::process_exit with `status_stopped`).
void window_idle(window_run& w, pc::wait_kind kind);
// At a poll of the keyboard: takes the events and redraws, at most every few milliseconds.
void window_poll(window_run& w);

// After a run that ended by itself, started without a terminal (as from the desktop): the text
// the program left on its text screen has nowhere else to be read, so the window keeps showing
// it until a key or the close button.  Returns at once otherwise.
void window_keep_last_screen(window_run& w);

// Closes the window.  With ZELK_COUNT_FRAMES set in the environment (the tests set it), it
// first notes on standard error how many times the screen was presented: "frames shown N".
void window_close(window_run& w);

} // namespace host
