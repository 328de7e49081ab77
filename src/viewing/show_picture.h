// The picture-showing entry: finds the reader for a file, chooses and applies a screen mode,
// places the picture and has it decoded.
#pragma once

#include <cstdint>

// how: 0 show; 1 decode into a picture frame; 2 show that frame; 3 information only; 4 and 5
// show again with the next or the previous entry of the current list.  mode_number: 0, or a
// mode number 1-50 with the meaning of the /m switch.  >= 0 success, 27 ESC, 13 a multi-image
// GIF stopped at a wait, negative an error code.
int16_t show_picture(const char* path, int16_t how, int16_t mode_number);

constexpr int16_t show_screen = 0;
constexpr int16_t show_prepare = 1; // decode into a picture frame in conventional memory
constexpr int16_t show_frame = 2;   // put the prepared frame on the screen
constexpr int16_t show_info = 3;    // header and mode choice only
constexpr int16_t show_next = 4;    // again, with the next entry of the current list
constexpr int16_t show_previous = 5;

void reset_show_picture();
