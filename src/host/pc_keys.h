// The keys of a PC keyboard as the BIOS stores them in its type-ahead buffer: an ASCII code and
// the scan code of the key (US layout).  Extended keys (cursor keys, F keys, Alt combinations)
// have ASCII 0.  The scripted keys of the headless runner and the keys of the window both come
// from these tables.
#pragma once

#include <SDL_keycode.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace host {

struct bios_key {
    uint8_t ascii = 0;
    uint8_t scan = 0;
    friend bool operator==(bios_key, bios_key) = default;
};

// The shift key held with a key; Alt wins over Ctrl, Ctrl over Shift.
enum class key_shift { none, shift, ctrl, alt };

// A printable ASCII character typed with `shift` (none: the character itself, typed with or
// without the Shift key as the character needs); nullopt when the PC gives nothing for it.
std::optional<bios_key> character_key(char c, key_shift shift);

// A key that types no character (Enter, Esc, Space, Tab, Backspace, the cursor block, F1-F12)
// by its name, compared without regard to case.
std::optional<bios_key> named_key(std::string_view name, key_shift shift);

// The same keys by the host's key code; `num_lock` decides whether a keypad key is a cursor key.
std::optional<bios_key> host_key(SDL_Keycode code, key_shift shift, bool num_lock);

} // namespace host
