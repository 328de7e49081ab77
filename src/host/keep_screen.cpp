#include "host/keep_screen.h"

#include "platform/adapter_state.h"
#include "platform/replace_file.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace host {

bool restore_screen(const std::string& file, std::string& error) {
    std::error_code failure;
    if (!std::filesystem::exists(file, failure)) return true;
    // Read with the C library's streams: the C++ ones would bring their locales into the
    // program, a quarter of its code, which its start-up and its file check pay for.
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) {
        error = "--keep-screen " + file + ": cannot be read";
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t piece[4096];
    for (size_t n; (n = std::fread(piece, 1, sizeof piece, in)) > 0;)
        bytes.insert(bytes.end(), piece, piece + n);
    std::fclose(in);
    std::string why;
    if (!pc::restore_adapter_state(bytes, why)) {
        error = "--keep-screen " + file + ": " + why;
        return false;
    }
    return true;
}

bool keep_screen(const std::string& file, std::string& error) {
    if (pc::replace_file(file, pc::save_adapter_state())) return true;
    error = "--keep-screen " + file + ": cannot be written";
    return false;
}

} // namespace host
