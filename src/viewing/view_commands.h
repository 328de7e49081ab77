// The viewing commands: the command keys that act on the picture on the screen (scrolling,
// showing it again at another size or in another mode, palette changes, the help screen, the
// file name, deleting the file, a second picture drawn over it, and the saves of the writers),
// and the overlay of a second file (overlay.cpp).
#pragma once

#include "readers/targa_expand.h"

#include <cstddef>
#include <cstdint>

// The output base name every writer gets: the shown file's name without a short extension
// (without its directory under /d).  A writer may change it; the change stays for the later
// saves of the same view.
constexpr size_t view_name_size = 50;
extern char save_base[view_name_size];

// Runs the command loop on the picture of `path`, shown `picture_width` pixels wide (which
// decides whether double size is allowed).  2 at once in a slide show; 27 after ESC; 28 after
// Alt+Enter (the previous picture); 10 after ESC in the palette rotation; a negative code or 27
// from a showing that a command ran; otherwise, at Enter or a left click, 13 when no command
// gave a result, 0 after a save, a deletion or the grey palette, or the last showing's result.
int16_t view_commands(const char* path, int16_t picture_width);

// The overlay ("F"): asks for a file name and a position in a box, then draws that picture
// over the screen at the position, in the mode and on the palette of the screen; afterwards
// the whole screen counts as the picture.  False when the box cannot open or the user presses
// ESC at a question; otherwise true with the showing's result in `result`.
bool overlay_picture(int16_t& result);

// Puts the command loop in as the GIF reader's viewing between images.
void hook_view_commands();

// As at start-up, with the command loop hooked in.
void reset_view_commands();
