// The X errors of a closing window. SDL's X11 driver ends the window's wait for events by
// sending an event to the window through a second connection to the X server. Closing the
// window wakes that wait, and the run then ends at once: the server may take the wake only after
// the window is gone and answer it with a BadWindow error, which Xlib reports as SDL closes that
// connection, and Xlib's own handler of errors ends the process there with status 1. The handler
// here drops exactly such errors, events sent to the window already destroyed, which have nothing
// left to wake, and passes every other error on to the handler before it.
#pragma once

#include "host/sdl.h"

namespace host {

// Before SDL starts its video, so that SDL's own handler passes errors on to this one: loads
// libX11 (a desktop without it has no X errors) and installs the handler.
void watch_x_errors();

// Before `window` is destroyed: its X window is the one that late wakes name.
void window_destroyed_next(const sdl_library& sdl, SDL_Window* window);

// After SDL has quit: the handler before it back.
void unwatch_x_errors();

} // namespace host
