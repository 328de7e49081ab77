/*
 * Fetches the program's notes through its optional callback and prints them.
 */
#include "host/notes.h"

#include <cstdio>

namespace host {

void print_closing_notes(const program_description& program, const std::string& prefix) {
    if (!program.closing_notes) return;
    // Buffered standard output must come out before the unbuffered notes.
    std::fflush(stdout);
    for (const std::string& note : program.closing_notes())
        std::fprintf(stderr, "%s%s\n", prefix.c_str(), note.c_str());
}

} // namespace host
