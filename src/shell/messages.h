// Messages and text output: the message of each result code, the text
// primitives of the menus and help screens (straight into the colour text screen, or through
// the BIOS), and lines through DOS character output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

// Result codes.
constexpr int16_t result_cannot_open = -1;
constexpr int16_t result_not_valid = -2;
constexpr int16_t result_file_error = -3;
constexpr int16_t result_no_output = -4;
constexpr int16_t result_no_memory = -5;
constexpr int16_t result_size_conflict = -6;
constexpr int16_t result_not_supported = -7;
constexpr int16_t result_no_8514 = -8;
constexpr int16_t result_esc = 27;

constexpr size_t message_size = 84; // a message of at most 83 characters and its NUL

// The message of a result code, naming `name` where the code does (empty for codes >= 0, and
// for bad LZW codes below -8 unless the current format is GIF).  Returns `out`.
char* error_message(int16_t code, const char* name, char* out);
// The characters straight into the colour text screen at B800h, each with `attribute`.
void put_text(uint8_t row, uint8_t column, uint8_t attribute, const char* text);
// Cursor home, then 2000 blanks in `attribute` (BIOS).
void clear_text(uint8_t attribute);

struct cursor_place {
    uint8_t row;
    uint8_t column;
};
void set_cursor(uint8_t row, uint8_t column);
cursor_place get_cursor();
// Hiding sets bit 5 of the cursor start line, showing clears it.
void cursor_visible(bool visible);

// The texts one after another into `destination`, which must hold them all.
char* join_strings(char* destination, std::initializer_list<const char*> texts);
// The text through DOS function 02h, then CR and LF.
void print_line(const char* text);
// The texts joined (at most 79 characters) and printed with print_line.
void print_joined(std::initializer_list<const char*> texts);

// The part of a path after its last backslash.
const char* base_name(const char* path);

// Copies `text` into a field of `size` bytes, cut so that its NUL fits; the two may overlap.
void copy_text(char* out, size_t size, const char* text);
// Appends `text` to the text in a field of `size` bytes, cut likewise.
void append_text(char* out, size_t size, const char* text);
