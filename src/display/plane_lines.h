// Planar 16-colour pictures (ColoRIX, EGA Paint, Pictor EGA), drawn one plane row at a time: on
// the screen straight into the planar video memory, the plane chosen through the sequencer's
// map mask, at the picture's place on the screen; into a picture frame (one byte a pixel) by
// merging each bit of the plane row into the pixel bytes.  As with put_line, `to_memory` sends
// the rows to the frame at `segment`:0 instead of the screen.  What lies past the screen's or
// the frame's edge or its last row is not written.
#pragma once

#include <cstdint>

// Before the first plane row: the screen with display bank 0 and the map mask in reach; a frame
// cleared over the picture's shown width and rows.
void start_plane_lines(uint16_t segment, int16_t to_memory);
// Plane `plane` (0-3) of picture row `row`: `count` bytes of `bits`, the first pixel in the most
// significant bit.  The doubled display draws every pixel twice across and every row twice down.
void put_plane_line(uint16_t segment, int16_t to_memory, const uint8_t* bits, uint16_t count,
                    uint16_t row, uint8_t plane);
// After the last plane row on the screen: all four planes written again, the planar set-up of
// put_line made anew.  Nothing for a frame.
void end_plane_lines(int16_t to_memory);
