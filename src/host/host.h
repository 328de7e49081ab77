// The entry of a program on the stand-in PC.  The program's main hands its description and the
// host's command line to run_host, which reads the host options, builds the machine, runs the
// program in the window or headless, and returns the exit status:
//
//     int main(int argc, char** argv) { return host::run_host(argc, argv, zelk_program); }
//
// Arguments that begin with "--" are host options; every other argument is handed to the
// program in order, unchanged unless it names an existing host file or folder: that one becomes
// the DOS path under which the stand-in PC shows it (see dos_arguments.h).  When the run ends with
// the screen in a text mode, the rows the program left on it are printed on standard output (as
// a DOS user would see them); in a graphics mode, what the program wrote through DOS.  The exit
// status is the program's return value, or the status of its end of process (int 21h AH=4Ch), or
// one of the host's own (host/program.h).
#pragma once

#include "host/program.h"

namespace host {

int run_host(int argc, char** argv, const program_description& program);
} // namespace host
