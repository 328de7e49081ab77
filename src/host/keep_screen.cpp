#include "host/keep_screen.h"

#include "platform/adapter_state.h"
#include "platform/replace_file.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace host {

bool restore_screen(const std::string& file, std::string& error) {
    std::error_code failure;
    if (!std::filesystem::exists(file, failure)) return true;
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        error = "--keep-screen " + file + ": cannot be read";
        return false;
    }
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
