/*
 * Holds both shared display records; resetting restores their header defaults, not all zeros.
 */
#include "display/display_state.h"

display_state_record display_state;
display_values display;

void reset_display_state() {
    display_state = display_state_record{};
    display = display_values{};
}
