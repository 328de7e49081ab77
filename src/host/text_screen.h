// What a DOS user sees after the program ends: the text screen left behind.  The host prints it
// on the terminal when the run ends in a text mode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

// The Unicode code point of a character of the PC character set (code page 437) as the screen
// shows it: 00h and FFh as blanks, the other control codes as their glyphs (01h ☺).
uint32_t pc_character(uint8_t code);

// The rows of the text screen as UTF-8 lines, each ended by a line feed, with the blanks at the
// ends of the rows, the blank rows above the first written one and those below the last one
// left out; nullopt when the screen is in a graphics mode.
std::optional<std::string> text_screen_rows();

} // namespace host
