/*
 * Holds the flags shared with the menu; a reset makes them false and 0.
 */
#include "shell/menu_flags.h"

menu_flags_record menu_flags{};

void reset_menu_flags() {
    menu_flags = {};
}
