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
// one of the host's own below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace host {

struct program_description {
    const char* name;    // "ZELK": the window title, the host's messages, --version
    const char* version; // shown by --version
    std::function<int(std::vector<std::string> args)> entry;
    std::span<const uint8_t> mode_block; // the program's mode table (may be empty)
    // The program's own exit statuses for --help, one "  N  meaning" line each (may be null).
    const char* exit_statuses = nullptr;
    // Lines the host prints on standard error, each after its prefix, when the run has ended: the
    // program's notes for the user of the host (why a file was refused).  May be empty.
    std::function<std::vector<std::string>()> closing_notes = {};
    // The longest path the program takes on its command line (a folder's with the "*.*" it
    // adds); a host path whose DOS path would be longer is put on a drive of its own.  0: any.
    size_t path_limit = 0;
    // Printed after the list of --machine help (may be null): what the program needs on them.
    const char* machine_notes = nullptr;
    // The base of the names of the files the program keeps of each drive ("$$DRIVE"; null: none),
    // kept in the user's cache folder (`$XDG_CACHE_HOME/zelk`, else `~/.cache/zelk`).
    const char* drive_file_base = nullptr;
    // The program's conversion mode, `zelk --convert ARGS...`, when it has one: handed the
    // arguments after --convert, it runs without the window and returns the exit status.
    std::function<int(std::vector<std::string> args)> convert = {};
    const char* convert_help = nullptr; // its lines in --help
};

// The host's own exit statuses, apart from every status the program ends with (0, 2 and 246-255
// for its failures, 130 for Ctrl-Break, and with /r the result of its run, below 128).
constexpr int status_stopped = 130;       // the window was closed (as Ctrl-Break would stop it)
constexpr int status_machine_fault = 235; // the program did what no PC survives
constexpr int status_time_cap = 236;      // headless: the program waited for time too long
constexpr int status_no_such_path = 237;  // a path on the command line names nothing it can reach
constexpr int status_host_failure = 238;  // no display for the window; a screenshot not written
constexpr int status_bad_option = 239;    // the command line was refused before the program ran

int run_host(int argc, char** argv, const program_description& program);

} // namespace host
