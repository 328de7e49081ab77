// The state file "picdata": 102 bytes in the current directory through which a run with /r
// leaves the picture on the screen for a later run with /c, /l or /s to continue from.
#pragma once

#include "display/display_state.h"

#include <cstddef>
#include <cstdint>

constexpr const char* state_file_name = "picdata";
constexpr size_t state_path_size = 50;

// The file, little-endian; every field sits at its natural alignment.
struct state_file_record {
    display_state_record display; // the screen and the picture's placement, byte for byte
    uint16_t colours;             // colours of the picture
    uint16_t text_colour;         // text colour for graphics screens (low byte)
    int16_t index256;
    int16_t index16;
    uint8_t chipset;            // chipset index
    uint8_t banks;              // the video memory figure: 64 KB banks in use
    uint8_t vesa_win_a;         // the VESA bank routine positions window A
    uint8_t vesa_win_b;         // and window B
    uint16_t ati_port;          // extended register port of the ATI boards
    char path[state_path_size]; // the picture's path, NUL-terminated
};

static_assert(sizeof(state_file_record) == 102);
static_assert(offsetof(state_file_record, display) == 0);
static_assert(offsetof(state_file_record, colours) == 38);
static_assert(offsetof(state_file_record, text_colour) == 40);
static_assert(offsetof(state_file_record, index256) == 42);
static_assert(offsetof(state_file_record, index16) == 44);
static_assert(offsetof(state_file_record, chipset) == 46);
static_assert(offsetof(state_file_record, banks) == 47);
static_assert(offsetof(state_file_record, vesa_win_a) == 48);
static_assert(offsetof(state_file_record, vesa_win_b) == 49);
static_assert(offsetof(state_file_record, ati_port) == 50);
static_assert(offsetof(state_file_record, path) == 52);

// Restores the screen state the file records (and reads the DAC back into the working
// palette): 3, -1 when the file cannot be opened, -3 when it is shorter than 102 bytes.  On
// failure the current path becomes the file's name, for the message.
int16_t read_state();

// Writes the state of the picture on the screen with the current path; a file that cannot be
// written whole is deleted.  With /f the whole screen is recorded as the picture (shown size
// the screen size, margins 0).
void write_state();
