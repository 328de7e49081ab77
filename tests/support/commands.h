// Shell commands the tests run (the built viewer, ImageMagick and the other tools that decode
// what it wrote): a text quoted as one shell word, a command's exit status with its standard
// output, and the standard output alone.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace test_support {

inline std::string quoted(const std::string& text) {
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs `command` through the shell with its standard output appended to `out` (dropped when
// `out` is null): the exit status, or -1 when the command could not start or did not exit.
inline int command_status(const std::string& command, std::string* out) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        if (out) out->append(buffer, n);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The standard output of `command` (empty when it could not start).
inline std::string output_of(const std::string& command) {
    std::string out;
    command_status(command, &out);
    return out;
}

} // namespace test_support
