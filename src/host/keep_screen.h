// --keep-screen FILE: the display adapter's state kept in a host file between runs, as a PC's
// screen outlives the program that drew it.  At the start of a run the state is put back when
// the file exists; at the end of the run it is written there.
#pragma once

#include <string>

namespace host {

// Puts the saved state back on the started machine when `file` exists.  False, with the
// reason in `error`, when it exists but cannot be read or is not a state of this machine.
bool restore_screen(const std::string& file, std::string& error);

// Writes the adapter's state to `file` through a temporary beside it, which takes its name
// only once the whole state is written.
// False, with the reason, when it cannot be written.
bool keep_screen(const std::string& file, std::string& error);

} // namespace host
