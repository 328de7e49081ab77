// The program's closing notes (host.h): printed on standard error when the run has ended.
#pragma once

#include "host/program.h"

#include <string>

namespace host {

// Each of the program's closing notes as one line "PREFIX NOTE" on standard error.
void print_closing_notes(const program_description& program, const std::string& prefix);

} // namespace host
