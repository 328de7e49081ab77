// The slide show: slide scripts read into a table of entries, and the player that shows the
// entries one after another with their delays, resolutions and colour cycling.
#pragma once

#include <cstddef>
#include <cstdint>

// One picture of a show.  A name "QUIT" ends the show.
struct [[gnu::packed]] slide_entry {
    char name[14];     // relative to the slide directory, NUL-terminated
    int8_t resolution; // 0 none, 1-50 as the /m switch
    uint8_t animation; // 0 none, otherwise vertical retraces per colour step
    int16_t delay;     // seconds; negative: no pause
};
static_assert(sizeof(slide_entry) == 18);
static_assert(offsetof(slide_entry, resolution) == 14);
static_assert(offsetof(slide_entry, animation) == 15);
static_assert(offsetof(slide_entry, delay) == 16);

constexpr uint16_t slide_limit = 100;    // entries of a script
constexpr uint16_t script_buffer = 3400; // bytes of a script that are read
constexpr size_t slide_dir_size = 80;

// The directory the entries' names are relative to.
extern char slide_dir[slide_dir_size];

// Reads the script, plays it and sets text mode 3 again: the player's result.  Ends the program
// when the script cannot be opened, and with status 255 on a bad D line.
int16_t run_slides(const char* script);
// The entries of a script's text (NUL-terminated; changed in place): at most 100, the slide
// directory set by its P lines.  Ends the program with status 255 on a bad D line.
uint16_t read_script(char* text, slide_entry* table);
// Plays `count` entries from the slide directory until ESC or a QUIT entry: the result of the
// last picture shown (27 after ESC).
int16_t play_slides(const slide_entry* table, uint16_t count);

// The player's state as at start-up.
void reset_slides();
