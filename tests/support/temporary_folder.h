// A folder of a test's own: made, with a name no other run has, in the system's temporary folder
// when the object is made, and removed with everything in it when the object goes.  It is its
// path, so a fixture's `folder / "P.GIF"` and `folder.string()` read as with a plain path.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace test_support {

class temporary_folder : public std::filesystem::path {
  public:
    // `prefix` begins the folder's name ("zv" gives zvA1b2C3); six unique characters follow.
    explicit temporary_folder(const std::string& prefix) : std::filesystem::path(made(prefix)) {}
    ~temporary_folder() {
        std::error_code ignored;
        std::filesystem::remove_all(*this, ignored);
    }
    temporary_folder(const temporary_folder&) = delete;
    temporary_folder& operator=(const temporary_folder&) = delete;

    const std::filesystem::path& path() const { return *this; }

  private:
    static std::string made(const std::string& prefix) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder: " + pattern);
        return pattern;
    }
};

} // namespace test_support
