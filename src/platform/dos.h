// Int 21h over the host file system: handles, find first/next with the DTA, drives mapped to
// host folders under 8.3 names, the current drive and directories, memory blocks, vectors,
// console input and output, end of process, int 23h and 24h; and the COMSPEC stand-in.
#pragma once

#include "platform/machine.h"

#include <functional>
#include <string_view>

namespace pc::dos {

// Installs int 20h-24h and the drives: C: the host root unless the setup maps it, A: and B:
// not ready, the current directory the one of `setup.current_folder`.
void reset(const machine_setup& setup);

// Where DOS character output goes besides the screen (the host writes it to standard output).
void set_console_echo(std::function<void(char)> echo);

} // namespace pc::dos
