// The one machine instance of the stand-in PC, built for a profile (machine_profile.h).
#pragma once

#include "platform/machine_profile.h"

#include <string>

namespace pc {

// Resets every device and builds the machine for a profile.
void machine_start(const machine_setup& setup);
// Gives back the host storage the machine holds (its routines, port claims, board, searches and
// title), as at the end of a run; the next machine_start builds it again.
void machine_stop();

// What the screen shows, for the window's title.  The program names the DOS path of the file it
// shows or of the folder it lists; the host file or folder behind that path is found at once,
// while the path means what it meant to the program (the current directory may change later).
struct screen_subject {
    std::string text;      // the path as the program named it
    std::string host_path; // empty when DOS finds nothing there
    bool folder = false;
};
void set_screen_title(std::string dos_path);
const screen_subject& screen_title();

} // namespace pc
