// A stand-in PC for the input tests: the display's machine (a board from a mode table), the
// mouse driver reset and the program's handler installed as start-up does, the save-under block
// allocated, and the click mapping's screen record and get_key as at start-up.  click() presses
// and releases a button at a screen pixel the way a user does.
#pragma once

#include "../display/display_fixture.h"
#include "input/clicks.h"
#include "input/get_key.h"
#include "input/mouse.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "shell/format.h"
#include "shell/keys.h"

namespace input_test {

constexpr uint8_t left_button = 1;
constexpr uint8_t right_button = 2;
constexpr uint8_t both_buttons = 3;

inline void start(const mode_fixture::mode_block& block, const char* profile = "shipped") {
    display_fixture::start(block, profile);
    detect_adapter();
    mouse_reset();
    mouse_install();
    if (display.mouse_present)
        mouse.save_under = static_cast<uint8_t*>(pc::near_alloc(save_under_size));
}

// The text screen of the file menu (mode 3: 640 x 400 mouse units).
inline void text_screen() {
    ASSERT_EQ(set_mode(3, 0, 0, 0), 0);
}

// The attribute byte of text cell (column, row).
inline uint8_t& attribute(uint16_t column, uint16_t row) {
    return pc::vga::card().vram[size_t(row * 80 + column) * 2 * 4 + 1];
}

// Presses `buttons` at (x, y), takes click_to_key's answer, releases them and lets the press
// latch see the release.
inline int16_t click(uint16_t x, uint16_t y, uint8_t buttons, int16_t mode = key_wait) {
    pc::mouse::move_to(x, y);
    pc::mouse::set_buttons(buttons);
    int16_t key = click_to_key(mode);
    pc::mouse::set_buttons(0);
    EXPECT_EQ(click_to_key(mode), no_click);
    return key;
}

// A click on text cell (column, row).
inline int16_t click_cell(uint16_t column, uint16_t row, uint8_t buttons = left_button,
                          int16_t mode = key_wait) {
    return click(uint16_t(column * 8 + 3), uint16_t(row * 16 + 5), buttons, mode);
}

// The key a click stored in the keyboard buffer (scan << 8 | ascii), taken out; 0 for none.
inline uint16_t stored_key() {
    if (!pc::keyboard::key_waiting()) return 0;
    return pc::keyboard::read_key();
}

class InputTest : public testing::Test {
  protected:
    void SetUp() override { start(mode_fixture::shipped_mode_block()); }
};

} // namespace input_test
