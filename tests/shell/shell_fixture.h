// A stand-in PC for the shell's tests: the shipped board, the current directory a temporary
// folder, a program file that carries the mode table once, the program's state as at start-up
// and `line_buffer` allocated.  DOS output is collected in `console`.
#pragma once

#include "display/adapter.h"
#include "display/colour_map.h"
#include "display/display_state.h"
#include "display/mode_scan.h"
#include "display/mode_table.h"
#include "display/picture_info.h"
#include "display/put_line.h"
#include "display/screen_palette.h"
#include "input/mouse.h"
#include "platform/dos.h"
#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "run/reset_program.h"
#include "shell/dos_calls.h"
#include "shell/entry.h"
#include "shell/format.h"
#include "shell/handlers.h"
#include "shell/line_buffer.h"
#include "shell/options.h"
#include "shell/work.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace shell_test {

namespace fs = std::filesystem;

inline void write_host_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> read_host_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A program file: `lead` bytes of filler, then each table followed by more filler (the filler
// never spells the marker).
inline std::vector<uint8_t> program_image(const std::vector<std::vector<uint8_t>>& tables,
                                          size_t lead = 3000) {
    size_t size = lead;
    for (const auto& table : tables)
        size += table.size() + 5000;
    std::vector<uint8_t> image(lead, 0x90);
    image.reserve(size);
    for (const auto& table : tables) {
        image.insert(image.end(), table.begin(), table.end());
        image.insert(image.end(), 5000, 0xCC);
    }
    return image;
}

inline std::vector<uint8_t> shipped_table() {
    auto bytes = mode_block_bytes();
    return {bytes.begin(), bytes.end()};
}

class ShellTest : public testing::Test {
  protected:
    void SetUp() override {
        program_file = folder / "zelk.exe";
        write_host_file(program_file, program_image({shipped_table()}));
        start_machine();
    }
    void TearDown() override { pc::dos::set_console_echo({}); }

    void start_machine(const char* profile = "shipped") {
        reset_mode_block(); // a VESA board's detection rewrites the table it finds
        std::memcpy(&mode_block, shipped_table().data(), sizeof mode_block);
        pc::machine_setup setup;
        setup.profile = pc::find_profile(profile);
        setup.mode_block = mode_block_bytes();
        setup.current_folder = folder.string();
        setup.program_file = program_file.string();
        ASSERT_TRUE(start_program(setup));
        console.clear();
        pc::dos::set_console_echo([this](char c) { console += c; });
    }

    // The command line as DOS hands it over, program path first, upper-cased as start-up does.
    // The exit status when the parse ended the program.
    std::optional<int> parse(std::vector<std::string> args, int16_t* result = nullptr) {
        char path[128];
        program_path(path, sizeof path);
        args.insert(args.begin(), path);
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        upper_case_args(int(argv.size()), argv.data());
        try {
            int16_t r = parse_args(int(argv.size()), argv.data());
            if (result) *result = r;
        } catch (const pc::process_exit& end) {
            return end.status;
        }
        return std::nullopt;
    }

    int16_t parsed(std::vector<std::string> args) {
        int16_t result = 0;
        std::optional<int> ended = parse(std::move(args), &result);
        EXPECT_FALSE(ended.has_value()) << "the parse ended the program: " << console;
        return result;
    }

    // The current directory as DOS gives it, with drive and closing backslash ("C:\X\").
    std::string current_dir() {
        char directory[64];
        current_directory(0, directory);
        std::string text = std::string(1, char('A' + current_drive())) + ":\\" + directory;
        if (directory[0]) text += '\\';
        return text;
    }

    test_support::temporary_folder folder{"zs"};
    fs::path program_file;
    std::string console;
};

} // namespace shell_test
