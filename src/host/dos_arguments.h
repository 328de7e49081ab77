// The program's arguments as DOS sees them.  A host file or folder named on the host's command
// line (absolute or relative, with forward slashes, long names, blanks, any letters) becomes the
// DOS path the stand-in PC gives it, drive letter and 8.3 aliases included; an argument with a
// "/" that names nothing on the host is refused before the program runs, unless its folder
// holds a file of that name in other letters, or its last part is a pattern.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Exactly one of the program's switch forms: a lone letter (/a), a letter with a number (/m11,
// /x10), /rn, /@NAME, /?.  Such an argument stays a switch even when a host path of that name
// exists; every other argument that names a host path is that path.
bool is_switch_form(std::string_view arg);

// One argument of the program's command line as the host reads it.
struct program_argument {
    std::string text;      // as typed: what the program gets when it names no host path
    std::string host_path; // the host file or folder it stands for; empty: none
    std::string tail;      // after the DOS path of host_path: a pattern, or a new file's name
    bool folder = false;   // host_path is a folder
};

// Reads the arguments against the host's files.  An argument with a "/" that names no host path
// stands for the file of its folder whose name is the same but for the letters' case (the
// first in byte order), or, when its last part holds "*" or "?", for that pattern in its
// folder; the name after /s (the PCX file it writes) for that new file in its folder.  Otherwise
// `error` is set ("PATH: no such file or folder").  An argument without "/" keeps the program's
// own rules.
std::vector<program_argument> host_arguments(const std::vector<std::string>& args,
                                             std::string& error);

// The arguments as the program gets them, each host path as its DOS path.  A folder that no
// drive reaches, or whose full DOS path (a folder's with the "*.*" the program adds, a pattern's
// with the pattern) would be longer than `path_limit` characters, gets a drive of its own.
// `error` is set when no drive letter is left for one.  Needs the machine started.
std::vector<std::string> dos_arguments(const std::vector<program_argument>& args, size_t path_limit,
                                       std::string& error);

} // namespace host
