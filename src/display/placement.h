// The choice of a screen mode for a picture (normal, locked, automatic, hi-colour), making a mode
// entry current in `display_state`, the scale that fits a picture to the screen, the start of a
// picture's output, its name on the screen, the clearing of picture frames, and the mode
// selection keys of the file menu.
#pragma once

#include "display/mode_table.h"

#include <cstdint>

// The entry for the picture in `picture_info`; `mode_number` 0, or 1-50 as the /m switch.
const mode_entry* choose_mode(int16_t mode_number);
// Fills `display_state` and the bank state from the entry.
void apply_mode(const mode_entry& entry);
// 1 with the scale factor set when the picture is to be scaled to the screen, else 0.
int16_t compute_scale();
// Called by a reader just before its first row: on the screen the working palette is saved and
// loaded, the memory beside a narrow tall picture cleared and the name shown.
void start_output(int16_t to_memory);
// The name centred on the bottom text row of the graphics screen in the bright text colour.
void show_name(const char* name);
// Zeroes `size` bytes of a picture frame from `segment`:0.
void zero_frame(uint16_t segment, uint32_t size);

// The selection keys of the file menu, each followed by apply_mode of the selected entry:
// F4 the 256-colour list on (with a VGA) or off, F5 the entry below in the current list, F6
// the entry above while taller modes are in the list, F7 normal -> locked -> automatic.
void select_colour_list();
void select_lower_mode();
void select_higher_mode();
void select_choice_rule();
// The entry `index256` or `index16` selects in the current list.
const mode_entry& selected_mode();
