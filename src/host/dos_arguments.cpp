/*
 * Turns the arguments typed on the host into those the DOS program receives, in two passes.
 * host_arguments looks at the host's files and records what each argument stands for;
 * dos_arguments later makes DOS paths of these records. An empty host_path marks an argument that
 * passes through as typed. Both passes stop at the first argument that fails, set the error and
 * return an empty list, so a caller has to test the error and not the list.
 */
#include "host/dos_arguments.h"

#include "platform/dos.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <strings.h>

namespace host {

namespace {

namespace fs = std::filesystem;

// The entry of `folder` (a file or a folder, through links) whose name is `name` but for the
// letters' case, as DOS matches names; the first in byte order; empty when there is none.
std::string same_but_case(const fs::path& folder, const std::string& name) {
    std::string best;
    std::error_code failure;
    // The error_code forms keep an unreadable folder from throwing; the loop just ends with the
    // best name found so far.
    for (fs::directory_iterator at(folder, failure), end; !failure && at != end;
         at.increment(failure)) {
        std::string host = at->path().filename().string();
        std::error_code missing;
        if (strcasecmp(host.c_str(), name.c_str()) != 0 || !fs::exists(at->path(), missing))
            continue;
        // Directories are listed in no fixed order, so the smallest name keeps the choice
        // repeatable: of Cat.gif and CAT.GIF, CAT.GIF wins.
        if (best.empty() || host < best) best = host;
    }
    return best;
}

bool is_pcx_switch(std::string_view arg) {
    return is_switch_form(arg) && std::tolower(uint8_t(arg[1])) == 's';
}

} // namespace

bool is_switch_form(std::string_view arg) {
    if (arg.size() < 2 || arg[0] != '/') return false;
    if (arg == "/?" || arg[1] == '@') return true;
    if (!std::isalpha(uint8_t(arg[1]))) return false;
    if (strcasecmp(std::string(arg).c_str(), "/rn") == 0) return true;
    std::string_view rest = arg.substr(2);
    // An empty rest passes, which admits the lone letter: "/a" leaves nothing, "/m11" leaves "11",
    // while "/tmp" leaves "mp" and is looked up as a path.
    return std::all_of(rest.begin(), rest.end(), [](char c) { return std::isdigit(uint8_t(c)); });
}

std::vector<program_argument> host_arguments(const std::vector<std::string>& args,
                                             std::string& error) {
    std::vector<program_argument> out;
    bool pcx_name = false; // the argument after /s names the file it writes
    for (const std::string& arg : args) {
        program_argument a{arg, {}, {}, false};
        bool new_file = pcx_name;
        // Set anew for each argument, so the mark reaches just the one directly after /s.
        pcx_name = is_pcx_switch(arg);
        std::error_code failure;
        if (arg.empty() || is_switch_form(arg)) {
            out.push_back(a);
            continue;
        }
        if (fs::exists(arg, failure)) {
            a.host_path = arg;
            a.folder = fs::is_directory(arg, failure);
            out.push_back(a);
            continue;
        }
        size_t slash = arg.rfind('/');
        if (slash == std::string::npos) {
            out.push_back(a);
            continue;
        }
        std::string folder = slash == 0 ? "/" : arg.substr(0, slash);
        std::string last = arg.substr(slash + 1);
        if (!last.empty() && fs::is_directory(folder, failure)) {
            if (new_file || last.find_first_of("*?") != std::string::npos) {
                a.host_path = folder;
                a.folder = true;
                a.tail = last;
                out.push_back(a);
                continue;
            }
            if (std::string match = same_but_case(folder, last); !match.empty()) {
                a.host_path = (fs::path(folder) / match).string();
                a.folder = fs::is_directory(a.host_path, failure);
                out.push_back(a);
                continue;
            }
        }
        error = arg + ": no such file or folder";
        return {};
    }
    return out;
}

std::vector<std::string> dos_arguments(const std::vector<program_argument>& args, size_t path_limit,
                                       std::string& error) {
    std::vector<std::string> out;
    for (const program_argument& a : args) {
        if (a.host_path.empty()) {
            out.push_back(a.text);
            continue;
        }
        // What the program adds to a folder's path before it lists it: "*.*", or the pattern.
        size_t added = !a.folder ? 0 : a.tail.empty() ? 3 : a.tail.size();
        // With a path_limit of 48, a plain folder may take 45 characters, leaving 3 for "*.*".
        // std::min keeps the unsigned subtraction from wrapping when the tail is longer than the
        // limit.
        size_t limit = path_limit == 0 ? SIZE_MAX : path_limit - std::min(path_limit, added);
        std::string dos = pc::dos::dos_path_for_host(a.host_path, limit);
        if (dos.empty()) {
            error = a.text + ": the stand-in PC cannot reach it (no drive letter is left for its "
                             "folder, or it is neither a file nor a folder)";
            return {};
        }
        out.push_back(dos + a.tail);
    }
    return out;
}

} // namespace host
