// The built viewer run headless as a user runs it, in a temporary folder of its own, with the
// screenshots and the written files read back through ImageMagick.
#pragma once

#include "support/commands.h"
#include "support/decoded.h"
#include "support/temporary_folder.h"
#include "viewer_copy.h"

#include "platform/vga/font.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace zelk_runs {

namespace fs = std::filesystem;

using test_support::quoted;

using test_support::output_of;

using test_support::decoded;
using test_support::rgb_image;

// A case of a table of runs: its name and the viewer's switches for it.
struct switches_case {
    const char* label;
    std::vector<std::string> switches;
};
inline void PrintTo(const switches_case& c, std::ostream* os) {
    *os << c.label;
}
inline std::string case_label(const testing::TestParamInfo<switches_case>& info) {
    return info.param.label;
}
// The arguments of a run of the case on `file`: `args`, the case's switches, the file.
inline std::vector<std::string> case_run(std::vector<std::string> args, const switches_case& c,
                                         const std::string& file) {
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    args.push_back(file);
    return args;
}

// The characters of text row `row` of a screenshot, `count` of them from `column` on, read as
// the program draws text on graphics screens: cells 8 pixels wide and `height` pixels high, the
// glyphs of the 8 x 16 font (or the 8 x 8 font when `height` is 8) in one colour on another.  A
// cell of one colour reads as a blank; a cell that shows no printable character in either of
// its two colours, or has more colours, reads as DEL (7Fh).
inline std::string screen_text(const rgb_image& shot, int row, int column, int count,
                               int height = 16) {
    const uint8_t* font = height == 8 ? pc::vga::font_8x8.data() : pc::vga::font_8x16.data();
    int font_rows = height == 8 ? 8 : 16;
    std::string text;
    for (int cell = column; cell < column + count; ++cell) {
        int left = cell * 8, top = row * height;
        if (left + 8 > shot.width || top + height > shot.height) {
            text += '\x7F';
            continue;
        }
        uint32_t first = shot.at(left, top), other = first;
        std::vector<uint8_t> bits(size_t(height), 0);
        bool two_colours = true;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 8; ++x) {
                uint32_t p = shot.at(left + x, top + y);
                if (p == first) continue;
                if (other == first) other = p;
                two_colours = two_colours && p == other;
                bits[size_t(y)] = uint8_t(bits[size_t(y)] | 0x80 >> x);
            }
        char read = other == first ? ' ' : '\x7F';
        for (int c = '!'; c <= '~' && two_colours && read == '\x7F'; ++c) {
            bool as_set = true, as_clear = true;
            for (int y = 0; y < height; ++y) {
                uint8_t glyph = font[size_t(c) * size_t(font_rows) + size_t(y)];
                as_set = as_set && bits[size_t(y)] == glyph;
                as_clear = as_clear && bits[size_t(y)] == uint8_t(~glyph);
            }
            if (as_set || as_clear) read = char(c);
        }
        text += read;
    }
    return text;
}

class ZelkRuns : public testing::Test {
  protected:
    void SetUp() override {
        zelk = configured_viewer(folder);
        ASSERT_FALSE(zelk.empty()) << "the shipped board's configuration file";
    }

    // A shell command run in the folder (ImageMagick writing a picture, ...).
    void make(const std::string& command) {
        ASSERT_EQ(std::system(("cd " + quoted(folder.string()) + " && " + command).c_str()), 0)
            << command;
    }

    // zelk --headless with the arguments; its exit status (standard output and error dropped
    // unless `out` asks for standard output).
    int run(const std::vector<std::string>& args, std::string* out = nullptr) {
        std::string command = "cd " + quoted(folder.string()) + " && " + limits +
                              quoted(zelk.string()) + " --headless";
        for (const std::string& a : args)
            command.append(" ").append(quoted(a));
        command += " 2>/dev/null";
        if (!out) command += " >/dev/null";
        return test_support::command_status(command, out);
    }

    rgb_image shot(const std::string& name) { return decoded(folder / name, "[0]"); }

    // The names of the files in the folder, but the viewer's.
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path() != zelk) names.insert(e.path().filename().string());
        return names;
    }

    fs::path zelk;
    test_support::temporary_folder folder{"zv"};
    std::string limits; // shell commands before the viewer in each run ("ulimit -f 200; ")
};

} // namespace zelk_runs
