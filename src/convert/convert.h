// zelk --convert [options] FILE...: every picture file ZELK reads, converted to a PNG file at
// the picture's own size with its own colours (convert/own_size.h, convert/png_file.h), many
// files at once in worker processes, or described one line each (--info).
#pragma once

#include "shell/exit_status.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace convert {

// The exit status of a conversion run in which any file was not converted (a reader's failure,
// a refused picture, an output refused by name); 0 when every file converted.  Options the run
// cannot start with end it with the host's status for a refused command line (239).
constexpr int status_not_all_converted = exit_status("not_all_converted");

// The arguments after --convert; the exit status.
int run_convert(const std::vector<std::string>& args, std::span<const uint8_t> mode_block);

// The lines of the host's --help that tell the mode.
extern const char* const convert_help;

} // namespace convert
