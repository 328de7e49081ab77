// Mouse clicks as keys: the mouse half of get_key (input/get_key.h).  A new press of a button
// becomes the key of what the screen shows under the pointer, as the screens' key names and
// list entries lie on it.
#pragma once

#include <cstdint>

// What the screen shows, for the click mapping.  The screens set it as they come and go; the
// directory tree is told by get_key's mode 4.
struct click_screen_record {
    // The viewing commands' help screen is over the picture: left clicks on its rows give their
    // command keys, a right click ESC.
    int16_t view_help = 0;
    // The file menu's help screen or its mode list is showing: clicks on the key names of the
    // help lines give those keys, a right click ESC.
    int16_t menu_help = 0;
    // The first entry of the list page on rows 2-21 (the file menu's, or the directory tree's).
    uint16_t list_top = 0;
};

extern click_screen_record click_screen;

// Set when the key get_key returned came from a mouse click, cleared when it came from the
// keyboard (the file menu reads it).
extern int16_t mouse_event;

// Looks at the mouse once and never waits; `mode` is get_key's.  A press counts once: the
// buttons must all be up before the next press is reported.  Gives the plain key a new press
// makes (in a slide show: left Enter, right ESC); `no_click` when there is nothing to report (no
// button down, a button held since its press was reported, a click on nothing);
// `click_stored` when the click made an extended key, which is stored in the BIOS keyboard
// buffer as a typed one is (0 and the scan code), so that the next key read delivers it.  Outside
// a slide show a new press sets `mouse_event`.
//
// Plain keys beyond the characters: 126 ("~", a click on a free place of the resolution row),
// 127 (the resolution row or the Lock, Auto and Norm words of the status line, after the
// setting was changed), 800h + n (entry n of the list page).  Called only with a mouse present.
int16_t click_to_key(int16_t mode);
constexpr int16_t no_click = -1;
constexpr int16_t click_stored = -2;

constexpr int16_t key_no_command = 126;
constexpr int16_t key_setting_changed = 127;
constexpr int16_t key_list_entry = 0x800;

void reset_clicks();
