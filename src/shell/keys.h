// The keys the viewer tells apart.  An extended key reaches the program as 0 followed by its
// BIOS scan code; these are the scan codes.  The plain codes (Enter 13, Ctrl+Enter 10, ESC 27,
// Space 32, upper-case letters) are the characters themselves.
#pragma once

#include <cstdint>

// The modes of the key wait (get_key) and the plain keys it tells apart.
constexpr int16_t key_wait = 0;      // wait; an extended key gives 0, its scan code follows
constexpr int16_t key_poll = 1;      // look once: 0 when nothing is there
constexpr int16_t key_wait_scan = 2; // wait; an extended key gives its scan code
constexpr int16_t key_wait_tree = 4; // as 0, for the directory tree's click mapping

constexpr int16_t key_enter = 13;
constexpr int16_t key_esc = 27;
constexpr int16_t key_space = 32;

constexpr uint8_t scan_alt_r = 0x13;
constexpr uint8_t scan_alt_t = 0x14;
constexpr uint8_t scan_alt_u = 0x16;
constexpr uint8_t scan_alt_enter = 0x1C;
constexpr uint8_t scan_alt_s = 0x1F;
constexpr uint8_t scan_alt_d = 0x20;
constexpr uint8_t scan_alt_f = 0x21;
constexpr uint8_t scan_alt_g = 0x22;
constexpr uint8_t scan_alt_l = 0x26;
constexpr uint8_t scan_alt_z = 0x2C;
constexpr uint8_t scan_alt_x = 0x2D;
constexpr uint8_t scan_alt_c = 0x2E;
constexpr uint8_t scan_alt_m = 0x32;
constexpr uint8_t scan_f1 = 0x3B;
constexpr uint8_t scan_f2 = 0x3C;
constexpr uint8_t scan_f3 = 0x3D;
constexpr uint8_t scan_f4 = 0x3E;
constexpr uint8_t scan_f5 = 0x3F;
constexpr uint8_t scan_f6 = 0x40;
constexpr uint8_t scan_f7 = 0x41;
constexpr uint8_t scan_f8 = 0x42;
constexpr uint8_t scan_f9 = 0x43;
constexpr uint8_t scan_f10 = 0x44;
constexpr uint8_t scan_up = 0x48;
constexpr uint8_t scan_pgup = 0x49;
constexpr uint8_t scan_left = 0x4B;
constexpr uint8_t scan_right = 0x4D;
constexpr uint8_t scan_down = 0x50;
constexpr uint8_t scan_pgdn = 0x51;
constexpr uint8_t scan_alt_f6 = 0x6D;
constexpr uint8_t scan_alt_f7 = 0x6E;
constexpr uint8_t scan_alt_f9 = 0x70;
constexpr uint8_t scan_alt_f10 = 0x71;
