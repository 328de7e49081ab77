// The Ctrl-Break (int 23h) and critical-error (int 24h) handlers, and the one way the program
// ends: with the DOS vectors put back.
#pragma once

#include "platform/interrupts.h"
#include "shell/exit_status.h"

#include <cstdint>

constexpr uint8_t status_critical_error = exit_status("critical_error");
// Ctrl-Break ends the program with the status a shell gives a run stopped from the keyboard, so
// that a script which runs the viewer several times can tell that the user stopped it.
constexpr uint8_t status_break = exit_status("stopped");

// Saves vectors 23h and 24h (DOS 35h) and points them at the program's handlers (DOS 25h).
void install_handlers();
// Puts the saved vectors back (when they were saved), shows the cursor and ends the process
// with `status` (DOS 4Ch).
[[noreturn]] void leave_program(uint8_t status);

// What install_handlers saved and installed.
struct handler_record {
    bool saved = false;
    pc::far_ptr old_break;
    pc::far_ptr old_critical;
    pc::far_ptr on_break;
    pc::far_ptr on_critical;
};
extern handler_record handlers;

void reset_handlers();
