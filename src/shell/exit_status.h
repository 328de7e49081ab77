// Every status a run of zelk ends with, the program's and the host's, each once.  The program
// and the host take their statuses from this table by name (exit_status("time_cap")), --help
// prints it and zelk(1) lists the same rows with the same words (a test holds the three
// together, and runs a case for each row).  A new status is one more row; its meaning is the
// text both --help and the manual page give.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

struct exit_status_row {
    std::string_view name; // the name the code asks for it by
    int status;            // 0-255, or any_other_status
    std::string_view meaning;
};

// The row that stands for every status no other row names.
constexpr int any_other_status = -1;

constexpr std::array exit_statuses{
    exit_status_row{"ok", 0,
                    "the program ended normally (also: headless, the program waited for a key "
                    "with none left to type)"},
    exit_status_row{"critical_error", 2,
                    "a critical DOS error (\"File read/write error-drive may be open or disk "
                    "unformatted\")"},
    exit_status_row{"stopped", 130, "stopped: Ctrl-Break, or the window was closed"},
    exit_status_row{"fatal", 255,
                    "cannot open the file, and the fatal start-up errors (\"Filespec too "
                    "long\", \"You need an EGA ...\", \"Program file damaged\", a bad D line "
                    "of a slide script, no memory for the file list)"},
    exit_status_row{"not_valid", 254, "not a valid file of its type"},
    exit_status_row{"file_error", 253, "file error"},
    exit_status_row{"no_output", 252, "the output file cannot be created"},
    exit_status_row{"no_memory", 251, "not enough memory"},
    exit_status_row{"size_conflict", 250, "image and screen sizes conflict"},
    exit_status_row{"not_supported", 249, "mode not supported"},
    exit_status_row{"no_8514", 248, "8514/A interface not present"},
    exit_status_row{"bad_code_size", 247, "a GIF file's LZW code size is outside 2 to 9"},
    exit_status_row{"bad_code", 246, "a bad LZW code in a GIF or TIFF file"},
    exit_status_row{"data_ended", 245, "the LZW data of a GIF or TIFF file ends too soon"},
    exit_status_row{"run_result", any_other_status,
                    "with /r: the result of the run (27: ESC was pressed)"},
    exit_status_row{"not_all_converted", 234,
                    "--convert: a file was not converted (each one is named on standard error)"},
    exit_status_row{"machine_fault", 235,
                    "the host: the program did what no PC survives (a machine fault)"},
    exit_status_row{"time_cap", 236,
                    "the host: a headless program waited for time for 10 minutes of virtual "
                    "time, or polled the keyboard 524288 times without waiting, without taking "
                    "a key"},
    exit_status_row{"no_such_path", 237,
                    "the host: a path on the command line names nothing (\"zelk: PATH: no such "
                    "file or folder\"), or no drive letter is left for its folder"},
    exit_status_row{"host_failure", 238,
                    "the host: no display for the window, a screenshot not written, or a "
                    "--keep-screen file not read or written"},
    exit_status_row{"bad_option", 239,
                    "the host: a host option was refused before the program ran"},
};

// The status of the row `name`; a name no row has does not compile.
consteval uint8_t exit_status(std::string_view name) {
    for (const exit_status_row& row : exit_statuses)
        if (row.name == name && row.status != any_other_status) return uint8_t(row.status);
    throw "no exit status of that name";
}
