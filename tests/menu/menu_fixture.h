// The viewer started in the menu mode on a temporary folder (the pictures in "pics", the
// program file beside it), with keys fed one at a time whenever the program waits, as the
// headless runner feeds them, and the text screen read back from text memory.
#pragma once

#include "../shell/shell_fixture.h"
#include "support/temporary_folder.h"

#include "display/palette.h"
#include "display/placement.h"
#include "input/clicks.h"
#include "input/get_key.h"
#include "menu/menu.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/vga/scan_out.h"
#include "readers/format_table.h"
#include "readers/gif.h"
#include "readers/input.h"
#include "run/reset_program.h"
#include "shell/menu_flags.h"
#include "slides/slides.h"
#include "truecolour/palette_map.h"
#include "viewing/show_picture.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace menu_test {

namespace fs = std::filesystem;

// One scripted step: a key (ASCII and scan code), or something the test does at that moment.
struct step {
    uint8_t ascii = 0;
    uint8_t scan = 0;
    std::function<void()> act;
    bool click = false;
    uint64_t wait_us = 0; // lets this much virtual time pass, tick by tick
};

// The keys by the names the host's --keys uses.
inline step key(const std::string& name) {
    static const std::map<std::string, std::pair<uint8_t, uint8_t>> keys = {
        {"Enter", {13, 0x1C}}, {"Esc", {27, 0x01}},      {"Space", {32, 0x39}},
        {"Up", {0, 0x48}},     {"Down", {0, 0x50}},      {"Left", {0, 0x4B}},
        {"Right", {0, 0x4D}},  {"PgUp", {0, 0x49}},      {"PgDn", {0, 0x51}},
        {"Home", {0, 0x47}},   {"End", {0, 0x4F}},       {"Backspace", {8, 0x0E}},
        {"F1", {0, 0x3B}},     {"F2", {0, 0x3C}},        {"F3", {0, 0x3D}},
        {"F4", {0, 0x3E}},     {"F5", {0, 0x3F}},        {"F6", {0, 0x40}},
        {"F7", {0, 0x41}},     {"F8", {0, 0x42}},        {"F9", {0, 0x43}},
        {"F10", {0, 0x44}},    {"Alt+F6", {0, 0x6D}},    {"Alt+F7", {0, 0x6E}},
        {"Alt+F9", {0, 0x70}}, {"Alt+Enter", {0, 0x1C}}, {"Ctrl+Enter", {10, 0x1C}},
        {"Alt+C", {0, 0x2E}},  {"Alt+D", {0, 0x20}},     {"Alt+G", {0, 0x22}},
        {"Alt+L", {0, 0x26}},  {"Alt+M", {0, 0x32}},     {"Alt+R", {0, 0x13}},
        {"Alt+S", {0, 0x1F}},  {"Alt+T", {0, 0x14}},     {"Alt+U", {0, 0x16}},
        {"Alt+X", {0, 0x2D}},  {"Alt+Z", {0, 0x2C}},
    };
    if (name.size() == 1) return {uint8_t(name[0]), 0, {}};
    auto found = keys.find(name);
    if (found == keys.end()) throw std::runtime_error("no key " + name);
    return {found->second.first, found->second.second, {}};
}

// Each character typed, then Enter.
inline std::vector<step> typed(const std::string& text) {
    std::vector<step> out;
    for (char c : text)
        out.push_back({uint8_t(c), 0, {}});
    out.push_back(key("Enter"));
    return out;
}

inline step act(std::function<void()> f) {
    return {0, 0, std::move(f)};
}

// A press of the buttons (1 left, 2 right) at a text cell; released at the next wait.  The
// pointer's first movement puts the driver back on the pointer's cell, so the mouse moves
// twice.
inline step click_cell(int row, int column, uint8_t buttons = 1) {
    return {0, 0,
            [=] {
                pc::mouse::move_to(column * 8 + 5, row * 16 + 9);
                pc::mouse::move_to(column * 8 + 4, row * 16 + 8);
                pc::mouse::set_buttons(buttons);
            },
            true};
}

// Time passing before the next step, as the host's wait:MS does.
inline step wait_ms(uint64_t ms) {
    step s;
    s.wait_us = ms * 1000;
    return s;
}

inline std::vector<step> keys(std::initializer_list<std::string> names) {
    std::vector<step> out;
    for (const std::string& n : names)
        out.push_back(key(n));
    return out;
}

inline std::vector<step> operator+(std::vector<step> a, const std::vector<step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline std::vector<step> operator+(std::vector<step> a, const step& b) {
    a.push_back(b);
    return a;
}

inline std::vector<step> operator+(const step& a, const std::vector<step>& b) {
    return std::vector<step>{a} + b;
}

// The 80 x 25 text screen: characters and attributes as text memory holds them.
struct text_screen {
    std::vector<uint8_t> cells = std::vector<uint8_t>(4000);
    std::string row(int r) const {
        std::string text;
        for (int c = 0; c < 80; ++c)
            text += char(cells[size_t(r * 160 + c * 2)]);
        return text;
    }
    // The text of a row from a column, without the trailing blanks.
    std::string text(int r, int column = 0, int length = 80) const {
        std::string t = row(r).substr(size_t(column), size_t(length));
        while (!t.empty() && (t.back() == ' ' || t.back() == 0))
            t.pop_back();
        return t;
    }
    uint8_t attribute(int r, int c) const { return cells[size_t(r * 160 + c * 2 + 1)]; }
    // Whether the text appears anywhere on the screen.
    bool shows(const std::string& t) const {
        for (int r = 0; r < 25; ++r)
            if (row(r).find(t) != std::string::npos) return true;
        return false;
    }
};

inline text_screen read_screen() {
    text_screen s;
    pc::read_block(pc::linear(0xB800, 0), s.cells.data(), s.cells.size());
    return s;
}

struct keys_done {};

// A program file that carries the shipped mode table (menu_fixture.cpp).
void write_program_file(const fs::path& path);

class MenuTest : public testing::Test {
  protected:
    void SetUp() override {
        pics = root / "pics";
        fs::create_directories(pics);
        program_file = root / "zelk.exe";
        write_program_file(program_file);
    }
    void TearDown() override {
        pc::set_idle_handler({});
        pc::dos::set_console_echo({});
    }

    // A host file of `size` bytes (a hole when large).
    void file(const std::string& name, uintmax_t size = 100, const fs::path& in = {}) {
        fs::path path = (in.empty() ? pics : in) / name;
        fs::create_directories(path.parent_path());
        shell_test::write_host_file(path, {});
        fs::resize_file(path, size);
    }

    // Start-up as far as the run mode: the machine, the command line, the mode scan, the mouse
    // and the drive table.
    void start(std::vector<std::string> args = {}, std::vector<pc::drive_mapping> drives = {},
               const char* profile = "shipped") {
        std::memcpy(&mode_block, shell_test::shipped_table().data(), sizeof mode_block);
        pc::machine_setup setup;
        setup.profile = pc::find_profile(profile);
        setup.mode_block = mode_block_bytes();
        setup.current_folder = pics.string();
        setup.program_file = program_file.string();
        setup.drive_file_base = "$$DRIVE";
        setup.drive_file_folder = (root / "cache").string();
        setup.drives = std::move(drives);
        ASSERT_TRUE(start_program(setup));
        console.clear();
        pc::dos::set_console_echo([this](char c) { console += c; });
        install_handlers();
        detect_adapter();
        char path[128];
        program_path(path, sizeof path);
        args.insert(args.begin(), path);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        upper_case_args(int(argv.size()), argv.data());
        parse_args(int(argv.size()), argv.data());
        scan_modes();
        if (options.ega_only || !display.vga_present) options.color256 = 0;
        mouse_reset();
        mouse_install();
        if (display.mouse_present)
            mouse.save_under = static_cast<uint8_t*>(get_memory(save_under_size));
        build_drive_table();
    }

    // Feeds the steps whenever the program waits; a wait for a key with none left ends the run.
    void feed(std::vector<step> steps) {
        script = std::move(steps);
        next = 0;
        wait_until = 0;
        waited_ticks = 0;
        pc::set_idle_handler([this](pc::wait_kind kind) { idle(kind); });
    }

    // The menu on the current path with the steps: its result, or -100 when the steps ran out
    // (the screen is then as the program left it), or 1000 + the exit status when it ended.
    int run(std::vector<step> steps) {
        feed(std::move(steps));
        try {
            return run_menu(entry.current_path);
        } catch (const keys_done&) {
            return -100;
        } catch (const pc::process_exit& end) {
            return 1000 + end.status;
        }
    }

    void idle(pc::wait_kind kind) {
        if (on_idle) on_idle();
        if (release) {
            pc::mouse::set_buttons(0);
            release = false;
            return;
        }
        if (kind == pc::wait_kind::timed && pc::keyboard::key_waiting()) return pass_tick();
        if (next < script.size() && script[next].wait_us) {
            if (!wait_until) wait_until = pc::clock_microseconds() + script[next].wait_us;
            if (pc::clock_microseconds() < wait_until) {
                if (kind == pc::wait_kind::input)
                    pc::clock_advance(wait_until - pc::clock_microseconds());
                else
                    pc::clock_advance(pc::microseconds_per_tick);
                return;
            }
            wait_until = 0;
            ++next;
        }
        if (next < script.size()) {
            const step& s = script[next++];
            if (s.act) {
                s.act();
                release = s.click;
            } else {
                pc::keyboard::push(s.ascii, s.scan);
            }
            waited_ticks = 0;
            return;
        }
        if (kind == pc::wait_kind::input) throw keys_done{};
        pass_tick();
    }

    void pass_tick() {
        // A program that waits for time for an hour without a key will not go on by itself.
        if (++waited_ticks > 18 * 3600) throw keys_done{};
        pc::clock_advance(pc::microseconds_per_tick);
    }

    // The lines on the list page as shown (their first `width` characters), in list order.
    static std::vector<std::string> page_lines(const text_screen& s, int width) {
        std::vector<std::string> lines;
        for (int column = 0; column < 4; ++column)
            for (int row = 2; row < 22; ++row) {
                std::string line = s.text(row, column * 20, width);
                if (!line.empty()) lines.push_back(line);
            }
        return lines;
    }
    // The names on the file list's page.
    static std::vector<std::string> page_names(const text_screen& s) { return page_lines(s, 13); }

    // The current directory as DOS gives it, with drive and closing backslash ("C:\\X\\").
    static std::string current_dir() {
        char directory[64];
        current_directory(0, directory);
        std::string text = std::string(1, char('A' + current_drive())) + ":\\" + directory;
        if (directory[0]) text += '\\';
        return text;
    }

    uint8_t menu_attr() const { return mode_block.menu_attr; }
    uint8_t background() const { return uint8_t(mode_block.menu_attr & 0x70); }

    fs::path pics, program_file;
    test_support::temporary_folder root{"zm"};
    std::string console;
    std::vector<step> script;
    std::function<void()> on_idle; // runs at every wait
    size_t next = 0;
    uint64_t wait_until = 0;
    bool release = false;
    uint32_t waited_ticks = 0;
};

} // namespace menu_test
