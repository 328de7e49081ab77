/*
 * Carries the display adapter's state across runs as a file of bytes that it does not interpret:
 * one function hands the file's contents to the platform layer, the other writes out what that
 * layer gives it. Whether the bytes fit this machine is decided by pc::restore_adapter_state,
 * whose reason goes into the error text.
 */
#include "host/keep_screen.h"

#include "platform/adapter_state.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace host {

bool restore_screen(const std::string& file, std::string& error) {
    std::error_code failure;
    // No file yet is the normal first run: it counts as success and leaves the adapter alone.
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
    std::vector<uint8_t> bytes = pc::save_adapter_state();
    // A failed write spoils only this second file; the earlier state stays.
    std::string temporary = file + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Closing flushes the buffer, so a full disk shows in the stream before the rename.
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            error = "--keep-screen " + file + ": cannot be written";
            return false;
        }
    }
    std::error_code failure;
    std::filesystem::rename(temporary, file, failure);
    if (failure) {
        std::filesystem::remove(temporary, failure);
        error = "--keep-screen " + file + ": cannot be written";
        return false;
    }
    return true;
}

} // namespace host
