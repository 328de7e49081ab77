// The viewing commands: the command keys that act on the picture on the screen.
#pragma once

#include <cstdint>

// Runs the command loop on the picture of `path`, shown with result `result`.  27 to stop, 28
// for the previous picture; other values go on.
int16_t view_commands(const char* path, int16_t result);
