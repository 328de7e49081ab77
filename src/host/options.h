// The host options: every argument that begins with "--"; the others are the program's own
// command line and pass through unchanged, in their order.
#pragma once

#include "host/key_script.h"
#include "platform/machine.h"

#include <string>
#include <vector>

namespace host {

struct host_options {
    bool headless = false;
    bool help = false;
    bool version = false;
    bool list_machines = false;    // --machine help
    std::vector<script_step> keys; // --keys, all of them in order
    std::string screenshot;        // --screenshot
    std::string keep_screen;       // --keep-screen: the adapter's state between runs
    const pc::machine_profile* profile = nullptr;
    std::vector<pc::drive_mapping> drives; // --drive, folders made absolute
    int scale = 0;                         // --scale; 0: the largest that fits the desktop
    std::vector<std::string> program_args;
    std::string error; // why the command line cannot run
};

constexpr int max_scale = 8;

// Reads the arguments after the program's own name.
host_options parse_host_options(const std::vector<std::string>& args);

} // namespace host
