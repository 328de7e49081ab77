// The picture frames: rectangles copied between a frame in conventional memory and the screen.
#pragma once

#include <cstdint>

// Copy the rectangle left..right-1, top..bottom-1 between a picture frame (rows of right - left
// bytes packed one after another from `frame_segment`:0) and the screen.  left and right count
// bytes of a row (pixels times bytes per pixel; pixels in the 16-colour modes).
void frame_to_screen(uint16_t frame_segment, uint16_t left, uint16_t top, uint16_t right,
                     uint16_t bottom);
void screen_to_frame(uint16_t frame_segment, uint16_t left, uint16_t top, uint16_t right,
                     uint16_t bottom);
