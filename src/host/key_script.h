// The key script of the headless runner: the tokens of --keys turned into the steps the runner
// performs, one each time the program waits.
//
// Tokens, separated by blanks: a single character types itself; Enter Esc Space Tab Backspace
// Up Down Left Right PgUp PgDn Home End Ins Del F1-F12 (names compared without regard to case);
// Alt+ or Ctrl+ before a named key or a character, Shift+ before a named key (Alt+X, Alt+F10,
// Ctrl+Enter, Shift+Tab, Alt+1); Ctrl+Break; text:WORD types the characters of WORD;
// click:X,Y and rclick:X,Y press and release a mouse button at screen pixel (X, Y) of the
// current mode; wait:MS lets MS milliseconds pass; shot:FILE.png writes a screenshot.
#pragma once

#include "host/pc_keys.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class step_kind { key, ctrl_break, click, wait, shot };

struct script_step {
    step_kind kind = step_kind::key;
    bios_key key;              // key
    int x = 0, y = 0;          // click
    uint8_t buttons = 0;       // click: 1 left, 2 right
    uint32_t milliseconds = 0; // wait
    std::string file;          // shot
};

// A name a screenshot may be written to: one that ends in ".png" (in any case), so that a
// screenshot never replaces the picture it shows.
bool is_png_name(std::string_view name);

// The steps of a list of tokens; on a token it does not know, `error` names it and the result
// is empty.
std::vector<script_step> parse_key_script(std::string_view text, std::string& error);

} // namespace host
