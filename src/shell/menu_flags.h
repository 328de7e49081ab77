// What the file menu learns from the commands run over a picture: the viewing commands set these
// when a save or a deletion changed the listed folder, and the menu rebuilds its list from them.
#pragma once

#include <cstdint>

struct menu_flags_record {
    bool dir_changed;   // the listed folder gained or lost a file: rebuild the list
    bool file_deleted;  // the file shown was deleted
    int16_t file_count; // files in the list; the menu stops showing tagged files at 0
};

extern menu_flags_record menu_flags;

// As at start-up: nothing changed, no files listed.
void reset_menu_flags();
