// czelk [configuration file]: writes a board's mode table into the viewer's executable.  Its
// options --help and --version come before the configurator's own command line.
#include "configurator/czelk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The entry point decides by the first argument alone. One that starts with "--" is an option and
// is settled here; anything else goes with the whole command line to configure_viewer, which reads
// it as a configuration file name. Only that last road writes to the viewer.
void print_help() {
    std::printf(
        "%s\n"
        "\n"
        "Writes the display board that a configuration file describes into the viewer zelk\n"
        "(the file zelk.exe, or else zelk, in the current folder); zelk uses that board from\n"
        "its next start.  A name without an extension gets .cfg.  CONFIG.DOC describes the\n"
        "file's lines and lists the boards of the configuration files shipped with zelk.\n"
        "\n"
        "  --modes [configuration file]  check the file and list its modes with the\n"
        "                                numbers N of the viewer's /mN switch; write nothing\n"
        "  --help, --version\n"
        "\n"
        "Exit status: 0 configured; 254 not enough memory; 255 any other failure (the viewer\n"
        "cannot be opened or is a symbolic link, it has no mode table, the configuration file\n"
        "cannot be opened, or a line of it names no chipset, holds a number that does not fit\n"
        "or describes no mode: the message names the line); the viewer is then unchanged.\n",
        usage_line);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strncmp(argv[1], "--", 2) == 0) {
        if (std::strcmp(argv[1], "--help") == 0) {
            print_help();
            return status_ok;
        }
        // Dropping one argument puts the file name where config_name looks for it: "czelk --modes
        // my.cfg" arrives as argc 2 with argv[1] "my.cfg", and without a name argc is 1, which
        // selects vga.cfg.
        if (std::strcmp(argv[1], "--modes") == 0)
            return list_modes(argc - 1, argv + 1, std::malloc);
        if (std::strcmp(argv[1], "--version") == 0) {
            std::printf("CZELK 1.0, the configurator of ZELK\n");
            return status_ok;
        }
        // Stopping here keeps a mistyped option from being opened as a configuration file.
        std::printf("Unknown option %s\n%s\n", argv[1], usage_line);
        return status_failure;
    }
    return configure_viewer(argc, argv, std::malloc);
}
