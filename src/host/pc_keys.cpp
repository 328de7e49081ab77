/*
 * Finds the ASCII and scan code of a key in constant tables, keeping no state between calls.
 * Characters are located by their position in a keyboard row, from which the scan code is
 * computed. Other keys come from a second table, searched by name or by SDL key code, and both
 * searches end in the same choice of a column by shift key. An empty result means that the key is
 * unknown or that the combination gives nothing.
 */
#include "host/pc_keys.h"

#include <array>
#include <cctype>
#include <string_view>

namespace host {

namespace {

// One row of the US keyboard: the scan code of its first key, what its keys type alone and with
// Shift.
struct key_row {
    // Scan codes run without a gap along a row, so a key's code is this one plus its position.
    uint8_t first_scan;
    // Both strings must have the same length and key order, because a position found in either one
    // is used to index this one.
    std::string_view normal;
    std::string_view shifted;
};

constexpr std::array<key_row, 5> us_rows{{
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    {0x39, " ", " "},
}};

// Keys other than letters that type a control code with Ctrl (by the key's unshifted character).
struct ctrl_code {
    char key;
    uint8_t ascii;
};
// A code of 0 is a real result: Ctrl+2 gives ASCII 0 with scan code 03h, while a key absent from
// this list gives nothing.
constexpr std::array<ctrl_code, 7> ctrl_codes{{
    {'2', 0x00},
    {'6', 0x1E},
    {'-', 0x1F},
    {'[', 0x1B},
    {']', 0x1D},
    {'\\', 0x1C},
    {' ', 0x20},
}};

// A key that types no character, as scan << 8 | ASCII alone and with each shift key (0: the
// BIOS stores nothing).  `keypad` is the keypad key that acts as this key while Num Lock is off.
struct named_row {
    const char* name;
    SDL_Keycode key;
    SDL_Keycode keypad;
    uint16_t plain, shift, ctrl, alt;
};

constexpr std::array<named_row, 27> named_keys{{
    {"Esc", SDLK_ESCAPE, 0, 0x011B, 0x011B, 0x011B, 0x0100},
    {"Backspace", SDLK_BACKSPACE, 0, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {"Tab", SDLK_TAB, 0, 0x0F09, 0x0F00, 0x9400, 0xA500},
    {"Enter", SDLK_RETURN, SDLK_KP_ENTER, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    // Space types a character: the window gets it as text.
    {"Space", 0, 0, 0x3920, 0x3920, 0x3920, 0x3920},
    {"Home", SDLK_HOME, SDLK_KP_7, 0x4700, 0x4700, 0x7700, 0x9700},
    {"Up", SDLK_UP, SDLK_KP_8, 0x4800, 0x4800, 0x8D00, 0x9800},
    {"PgUp", SDLK_PAGEUP, SDLK_KP_9, 0x4900, 0x4900, 0x8400, 0x9900},
    {"Left", SDLK_LEFT, SDLK_KP_4, 0x4B00, 0x4B00, 0x7300, 0x9B00},
    {"Right", SDLK_RIGHT, SDLK_KP_6, 0x4D00, 0x4D00, 0x7400, 0x9D00},
    {"End", SDLK_END, SDLK_KP_1, 0x4F00, 0x4F00, 0x7500, 0x9F00},
    {"Down", SDLK_DOWN, SDLK_KP_2, 0x5000, 0x5000, 0x9100, 0xA000},
    {"PgDn", SDLK_PAGEDOWN, SDLK_KP_3, 0x5100, 0x5100, 0x7600, 0xA100},
    {"Ins", SDLK_INSERT, SDLK_KP_0, 0x5200, 0x5200, 0x9200, 0xA200},
    {"Del", SDLK_DELETE, SDLK_KP_PERIOD, 0x5300, 0x5300, 0x9300, 0xA300},
    {"F1", SDLK_F1, 0, 0x3B00, 0x5400, 0x5E00, 0x6800},
    {"F2", SDLK_F2, 0, 0x3C00, 0x5500, 0x5F00, 0x6900},
    {"F3", SDLK_F3, 0, 0x3D00, 0x5600, 0x6000, 0x6A00},
    {"F4", SDLK_F4, 0, 0x3E00, 0x5700, 0x6100, 0x6B00},
    {"F5", SDLK_F5, 0, 0x3F00, 0x5800, 0x6200, 0x6C00},
    {"F6", SDLK_F6, 0, 0x4000, 0x5900, 0x6300, 0x6D00},
    {"F7", SDLK_F7, 0, 0x4100, 0x5A00, 0x6400, 0x6E00},
    {"F8", SDLK_F8, 0, 0x4200, 0x5B00, 0x6500, 0x6F00},
    {"F9", SDLK_F9, 0, 0x4300, 0x5C00, 0x6600, 0x7000},
    {"F10", SDLK_F10, 0, 0x4400, 0x5D00, 0x6700, 0x7100},
    {"F11", SDLK_F11, 0, 0x8500, 0x8700, 0x8900, 0x8B00},
    {"F12", SDLK_F12, 0, 0x8600, 0x8800, 0x8A00, 0x8C00},
}};

// Comparing the sizes first keeps "F1" from matching "F10" and the index inside both names.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
    return true;
}

// Splits a table word: 1C0Dh, Enter alone, becomes ASCII 0Dh and scan code 1Ch.
std::optional<bios_key> from_word(uint16_t word) {
    if (word == 0) return std::nullopt;
    return bios_key{uint8_t(word), uint8_t(word >> 8)};
}

std::optional<bios_key> shifted(const named_row& row, key_shift shift) {
    switch (shift) {
    case key_shift::none: return from_word(row.plain);
    case key_shift::shift: return from_word(row.shift);
    case key_shift::ctrl: return from_word(row.ctrl);
    case key_shift::alt: return from_word(row.alt);
    }
    return std::nullopt;
}

} // namespace

std::optional<bios_key> character_key(char c, key_shift shift) {
    for (const key_row& row : us_rows) {
        size_t at = row.normal.find(c);
        if (at == std::string_view::npos) at = row.shifted.find(c);
        if (at == std::string_view::npos) continue;
        // For '+', found at position 11 of the first row's shifted string, this gives 02h + 11 =
        // 0Dh, and the key is '='.
        uint8_t scan = uint8_t(row.first_scan + at);
        char key = row.normal[at];
        bool letter = key >= 'a' && key <= 'z';
        switch (shift) {
        case key_shift::none:
        // The character is stored as given and Shift is not applied to it: 'a' with shift stays
        // 'a'.
        case key_shift::shift: return bios_key{uint8_t(c), scan};
        case key_shift::ctrl:
            // The key is the unshifted letter, so C and c give the same code: 'c' - 'a' + 1 = 3,
            // with scan code 2Eh.
            if (letter) return bios_key{uint8_t(key - 'a' + 1), scan};
            for (const ctrl_code& code : ctrl_codes)
                if (code.key == key) return bios_key{code.ascii, scan};
            return std::nullopt;
        case key_shift::alt:
            if (letter) return bios_key{0, scan};
            // Alt with the digit row: 78h (Alt+1) to 83h (Alt+=).
            if (row.first_scan == 0x02) return bios_key{0, uint8_t(scan + 0x76)};
            // Punctuation outside the digit row, and a space passed as a character, end here.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<bios_key> named_key(std::string_view name, key_shift shift) {
    for (const named_row& row : named_keys)
        if (same_name(name, row.name)) return shifted(row, shift);
    return std::nullopt;
}

std::optional<bios_key> host_key(SDL_Keycode code, key_shift shift, bool num_lock) {
    // Zero fills the unused key columns, so a code of 0 would match a row: Esc with Num Lock off,
    // Space with it on.
    if (code == 0) return std::nullopt;
    // With Num Lock on, the keypad's digits and period match no row; its Enter is the same key
    // either way.
    bool keypad_moves = !num_lock || code == SDLK_KP_ENTER;
    for (const named_row& row : named_keys)
        if (row.key == code || (row.keypad == code && keypad_moves)) return shifted(row, shift);
    return std::nullopt;
}

} // namespace host
