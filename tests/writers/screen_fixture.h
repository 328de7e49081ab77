// A stand-in PC with one of the screen kinds the writers meet switched on (planar 16-colour in
// VGA and EGA modes, packed 16-colour, 256-colour, hi-colour, the 8514/A), its video memory
// filled with noise or a picture, the display start movable, and the screen's contents read
// back as a whole for comparisons.
#pragma once

#include "../disk_limit.h"
#include "../display/display_fixture.h"
#include "support/temporary_folder.h"

#include "display/palette.h"
#include "platform/adapter_8514.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/vga/scan_out.h"
#include "shell/dos_calls.h"
#include "shell/entry.h"
#include "shell/menu_flags.h"
#include "shell/work.h"
#include "writers/writers.h"

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace screen_fixture {

using namespace display_fixture;

enum class screen_kind { planar, ega, packed, colour256, hicolour, adapter };

struct screen_case {
    const char* what;
    screen_kind kind;
    uint16_t scroll; // scan lines the display start is moved down by in the scrolled cases
};

inline const screen_case screen_cases[] = {
    {"planar 640 x 480", screen_kind::planar, 300},
    {"EGA 640 x 350", screen_kind::ega, 400},
    {"packed 800 x 600", screen_kind::packed, 300},
    {"256 colours 640 x 480", screen_kind::colour256, 500},
    {"hi-colour 640 x 480", screen_kind::hicolour, 200},
    {"8514/A 1024 x 768", screen_kind::adapter, 0},
};

// The case's name as a test name: letters and digits, the rest underscores.
inline std::string screen_case_name(const testing::TestParamInfo<screen_case>& info) {
    std::string name = info.param.what;
    for (char& ch : name)
        if (!std::isalnum(uint8_t(ch))) ch = '_';
    return name;
}

constexpr uint16_t packed_ax = 0x0025;

// The shipped lists with a packed 16-colour 800 x 600 mode added.
inline mode_fixture::mode_block packed_block() {
    mode_fixture::mode_lists lists = mode_fixture::shipped_modes();
    lists.modes16.push_back({0, 1, packed_ax, 0, 800, 600, 16, 400, 0, 1, 0});
    return mode_fixture::build_mode_block("Tseng packed", "TS4000", 16, lists);
}

// The machine as display_fixture starts it (the program's state, the writers' with it, as at
// start-up), its current directory in `folder` (none: the host's).
inline void start_machine(const mode_fixture::mode_block& block, const char* profile,
                          const std::string& folder) {
    start(block, profile, folder);
    detect_adapter();
}

// Switches the kind on for a picture of pw x ph pixels (the screen's size when 0).
inline void start_screen(screen_kind kind, uint16_t pw = 0, uint16_t ph = 0,
                         const std::string& folder = "") {
    start_machine(kind == screen_kind::packed ? packed_block() : mode_fixture::shipped_mode_block(),
                  kind == screen_kind::adapter ? "8514" : "shipped", folder);
    const mode_entry* e = nullptr;
    switch (kind) {
    case screen_kind::planar: e = &mode_block.modes16[1]; break;
    case screen_kind::ega: e = &mode_block.modes16[0]; break;
    case screen_kind::packed: e = &mode_block.modes16[4]; break;
    case screen_kind::colour256: e = &mode_block.modes256[3]; break;
    case screen_kind::hicolour: e = &mode_block.modes_hi[2]; break;
    case screen_kind::adapter: {
        uint16_t w = pw ? pw : 1024, h = ph ? ph : 768;
        display_state = display_state_record{};
        display_state.screen_w = 1024;
        display_state.screen_h = 768;
        display_state.row_limit = 768;
        display_state.bytes_pp = 1;
        display_state.bits_pp = 8;
        display_state.kind = 1;
        display_state.shown_w = std::min<uint16_t>(w, 1024);
        display_state.shown_h = display_state.rows_held = std::min<uint16_t>(h, 768);
        options.color256 = 1;
        picture_info.width = w;
        picture_info.height = h;
        ASSERT_EQ(set_mode(0x2142, 0, 0, 0), 0);
        return;
    }
    }
    show(*e, pw ? pw : e->width, ph ? ph : e->height);
}

inline bool is_8514() {
    return display.active_8514 != 0;
}

// Every byte of video memory the mode can show.
inline std::vector<uint8_t> video() {
    const pc::zeroed_bytes& memory = is_8514() ? pc::adapter_8514::frame() : pc::vga::card().vram;
    return {memory.begin(), memory.end()};
}

inline std::vector<uint32_t> shot() {
    return pc::vga::scan_out().pixels;
}

// Noise over the whole of video memory.
inline void fill_noise(uint32_t seed) {
    std::mt19937 random(seed);
    if (is_8514()) {
        uint16_t segment = 0;
        ASSERT_EQ(dos_allocate(1024 / 16, segment), 0);
        for (uint16_t y = 0; y < 768; ++y) {
            for (uint16_t x = 0; x < 1024; ++x)
                pc::poke8(pc::linear(segment, x), uint8_t(random()));
            ai_put_block(0, y, 1024, 1, {segment, 0});
        }
        dos_free(segment);
        return;
    }
    for (uint8_t& byte : pc::vga::card().vram)
        byte = uint8_t(random());
}

// Moves the display start down by `lines` scan lines, as the viewing commands scroll, and puts
// the boxes' row below the lines scrolled off.
inline void scroll_to(uint16_t lines) {
    set_display_start(1);
    uint32_t unit = pc::vga::display_start();
    set_display_start(uint32_t(lines) * display_state.line_bytes / unit);
    box_row = int16_t((lines + display.char_height - 1) / display.char_height);
}

// Keys typed: (ASCII, scan code) pairs into the BIOS buffer.
struct key {
    uint8_t ascii;
    uint8_t scan;
};
inline void type(std::initializer_list<key> keys) {
    for (key k : keys)
        ASSERT_TRUE(pc::keyboard::push(k.ascii, k.scan));
}
inline void type_text(const std::string& text) {
    for (char c : text)
        ASSERT_TRUE(pc::keyboard::push(uint8_t(c), 0));
}
constexpr key enter{13, 0x1C};
constexpr key esc{27, 0x01};
constexpr key backspace{8, 0x0E};
constexpr key up{0, 0x48};

// Keys typed one at a time as the program waits for input, more than the BIOS buffer holds.
// Waiting for a key after the last one fails the test instead of waiting for ever.
struct unscripted_wait {};
inline void script_keys(std::vector<key> keys) {
    auto left = std::make_shared<std::vector<key>>(std::move(keys));
    auto next = std::make_shared<size_t>(0);
    pc::set_idle_handler([left, next](pc::wait_kind kind) {
        if (kind != pc::wait_kind::input) return pc::clock_advance(10000);
        if (*next == left->size()) throw unscripted_wait{};
        key k = (*left)[(*next)++];
        pc::keyboard::push(k.ascii, k.scan);
    });
}

// Noise in video memory and a palette of its own loaded as a picture's palette is; a wait for
// a key the test did not type fails the test.
inline void noise_and_palette(uint32_t seed) {
    fill_noise(seed);
    for (size_t i = 0; i < palette_bytes; ++i)
        working_palette[i] = uint8_t(i * 73 + 41);
    picture_info.load_palette = 1;
    display.palette_applicable = 1;
    load_palette(working_palette);
    script_keys({});
}

// The kind switched on, with noise and a palette of its own (noise_and_palette).
inline void start_noise_screen(screen_kind kind, uint16_t pw, uint16_t ph,
                               const std::string& folder, uint32_t seed) {
    start_screen(kind, pw, ph, folder);
    noise_and_palette(seed);
}

// Host files larger than `bytes` cannot be written while it lives: the disk is full.
using test_support::disk_limit;

// The text of row `row` of the colour text screen, columns from..to-1.
inline std::string text_at(int row, int from, int to) {
    std::string text;
    for (int c = from; c < to; ++c)
        text += char(pc::peek8(pc::linear(0xB800, uint16_t(row * 160 + c * 2))));
    return text;
}

// A test over the screen kinds, its current directory a temporary folder of its own.
class screen_test : public testing::Test {
  protected:
    void TearDown() override { pc::set_idle_handler({}); }

    // The kind switched on with noise in video memory and a palette of its own loaded as a
    // picture's palette is (the EGA modes' colours in the EGA palette registers).
    void start(screen_kind kind, uint16_t pw = 0, uint16_t ph = 0) {
        start_noise_screen(kind, pw, ph, folder.string(), 11);
        for (uint8_t i = 0; i < 16; ++i)
            ega_registers[i] = uint8_t((i * 13 + 5) & 63);
        load_palette(working_palette);
    }

    test_support::temporary_folder folder{"zs"};
};

} // namespace screen_fixture
