// What a program run on the stand-in PC gives the host (its description) and the exit statuses
// the host has of its own; the host's parts (the window, the headless runner, the closing notes)
// share them with run_host (host/host.h).
#pragma once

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
};

// The host's own exit statuses, apart from every status the program ends with (0, 2 and 246-255
// for its failures, 130 for Ctrl-Break, and with /r the result of its run, below 128).
constexpr int status_stopped = 130;       // the window was closed (as Ctrl-Break would stop it)
constexpr int status_machine_fault = 235; // the program did what no PC survives
constexpr int status_time_cap = 236;      // headless: the program waited for time too long
constexpr int status_host_failure = 238;  // no display for the window; a screenshot not written
constexpr int status_bad_option = 239;    // the command line was refused before the program ran

} // namespace host
