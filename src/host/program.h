// What a program run on the stand-in PC gives the host (its description) and the exit statuses
// the host has of its own; the host's parts (the window, the headless runner, the closing notes)
// share them with run_host (host/host.h).
#pragma once

#include "shell/exit_status.h"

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

// The host's own exit statuses, apart from every status the program ends with; --help lists
// them all (shell/exit_status.h).
constexpr int status_stopped = exit_status("stopped"); // the window was closed (as Ctrl-Break)
constexpr int status_machine_fault = exit_status("machine_fault");
constexpr int status_time_cap = exit_status("time_cap");
constexpr int status_no_such_path = exit_status("no_such_path");
constexpr int status_host_failure = exit_status("host_failure");
constexpr int status_bad_option = exit_status("bad_option");

} // namespace host
