// The built viewer run headless as a user runs it, in a temporary folder of its own, with the
// screenshots and the written files read back through ImageMagick.
#pragma once

#include "viewer_copy.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace zelk_runs {

namespace fs = std::filesystem;

inline std::string quoted(const std::string& text) {
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string output_of(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// An image as ImageMagick decodes it: 0xRRGGBB per pixel, row by row.
struct image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    bool operator==(const image&) const = default;
};

inline image decoded(const fs::path& path) {
    image img;
    std::string size = output_of("identify -format '%w %h\\n' " + quoted(path.string() + "[0]"));
    if (std::sscanf(size.c_str(), "%d %d", &img.width, &img.height) != 2) return {};
    std::string raw = output_of("convert-im6.q16 " + quoted(path.string() + "[0]") +
                                " -depth 8 rgb:- 2>/dev/null");
    if (raw.size() != size_t(img.width) * size_t(img.height) * 3) return {};
    for (size_t i = 0; i < raw.size(); i += 3)
        img.pixels.push_back(uint32_t(uint8_t(raw[i])) << 16 | uint32_t(uint8_t(raw[i + 1])) << 8 |
                             uint8_t(raw[i + 2]));
    return img;
}

class ZelkRuns : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zvXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        zelk = configured_viewer(folder);
        ASSERT_FALSE(zelk.empty()) << "the shipped board's configuration file";
    }
    void TearDown() override { fs::remove_all(folder); }

    // A shell command run in the folder (ImageMagick writing a picture, ...).
    void make(const std::string& command) {
        ASSERT_EQ(std::system(("cd " + quoted(folder.string()) + " && " + command).c_str()), 0)
            << command;
    }

    // zelk --headless with the arguments; its exit status (standard output and error dropped
    // unless `out` asks for standard output).
    int run(const std::vector<std::string>& args, std::string* out = nullptr) {
        std::string command =
            "cd " + quoted(folder.string()) + " && " + quoted(zelk.string()) + " --headless";
        for (const std::string& a : args)
            command.append(" ").append(quoted(a));
        command += " 2>/dev/null";
        if (!out) command += " >/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return -1;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            if (out) out->append(buffer, n);
        int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    image shot(const std::string& name) { return decoded(folder / name); }

    fs::path zelk, folder;
};

} // namespace zelk_runs
