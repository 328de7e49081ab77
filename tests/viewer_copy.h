// A copy of the built viewer configured for a board of its own, so that a test sees that board
// whichever board the build folder's zelk was last configured for (`czelk` there rewrites it).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Copies the built viewer into `folder` as `name` and configures the copy with czelk and the
// shipped configuration file `config` (configs/), with the mode lines `added_modes` (CR LF
// ended) after the file's own; the path of the copy, or an empty path when czelk refused the
// file.
inline std::filesystem::path configured_viewer(const std::filesystem::path& folder,
                                               const std::string& config = "vga.cfg",
                                               const std::string& name = "zelk",
                                               const std::string& added_modes = "") {
    namespace fs = std::filesystem;
    fs::copy_file(ZELK_PATH, folder / name, fs::copy_options::overwrite_existing);
    fs::path work = folder / ".configuring";
    fs::create_directories(work);
    fs::rename(folder / name, work / "zelk");
    {
        std::ifstream in(std::string(CONFIGS_DIR) + "/" + config, std::ios::binary);
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // The added lines go before the DOS end-of-file character that ends the mode lines.
        text = text.substr(0, text.find('\x1A')) + added_modes;
        std::ofstream(work / config, std::ios::binary) << text;
    }
    std::string command =
        "cd '" + work.string() + "' && '" + CZELK_PATH + "' '" + config + "' >/dev/null 2>&1";
    bool configured = std::system(command.c_str()) == 0;
    fs::rename(work / "zelk", folder / name);
    fs::remove_all(work);
    return configured ? folder / name : fs::path();
}
