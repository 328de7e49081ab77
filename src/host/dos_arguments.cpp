/*
 * Rewrites the argument list one entry at a time, keeping its length and order.
 */
#include "host/dos_arguments.h"

#include "platform/dos.h"

#include <filesystem>

namespace host {

bool is_switch_form(std::string_view arg) {
    return arg.starts_with('/') && arg.find('/', 1) == std::string_view::npos;
}

std::vector<std::string> dos_arguments(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    for (const std::string& arg : args) {
        std::error_code failure;
        std::string dos;
        // The error code keeps a failed lookup from throwing: it counts as no such file, and the
        // argument passes through as typed.
        if (!arg.empty() && !is_switch_form(arg) && std::filesystem::exists(arg, failure))
            dos = pc::dos::dos_path_for_host(arg);
        out.push_back(dos.empty() ? arg : dos);
    }
    return out;
}

} // namespace host
