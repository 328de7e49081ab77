// The GIF reader (GIF87a and GIF89a; the extensions "GI?" and "FR?"): the header pass reads the
// signature (at 0, or at 128 behind a MacBinary header), the logical screen descriptor and the
// global colour table; the decode pass walks the block stream and draws every image at its own
// place through lzw_decode, honours the graphic control extension (delay, user input,
// transparency, disposal), draws plain-text blocks in the graphics font and keeps the comments.
#pragma once

#include "readers/gif_records.h"

#include <cstdint>

// The first 13 bytes of the file (header and logical screen descriptor) as the header pass read
// them.  The GIF writer takes it as its header template.
extern gif_screen_record gif_header;

// The comment text of the last decode: at most `gif_comment_limit` bytes and a NUL, in a near
// block taken when the first comment sub-block arrived; nullptr when the file had none.  It
// lives until the next decode pass or release_work's comment bit.
constexpr uint16_t gif_comment_limit = 4000;
extern char* gif_comment;
extern uint16_t gif_comment_length;

// The reader of the format table: pass 0 the header pass (0 without, 1 with a global colour
// table, or an error code); pass 1 the decode pass to `destination` (0 at the trailer or the
// end of the file, 27 after ESC, 13 when the wait between images was left, or an error code).
int16_t read_gif(int16_t pass, uint16_t destination, int16_t to_memory);

// The viewing between the images of a file with /w: the commands on the picture of `path`,
// shown `picture_width` pixels wide, before the next image is read; their answer (Enter: the
// next image, a negative code: that error, anything else: the decode pass ends as at Enter).
// The viewing commands set it; while it is unset the images follow one another.
using between_images_function = int16_t (*)(const char* path, int16_t picture_width);
extern between_images_function view_between_images;

// The reader's state as at start-up (the comment store and the saved area go with the
// machine's memory).
void reset_gif();
