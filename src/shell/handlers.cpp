/*
 * Makes Ctrl-Break, a critical error and an ordinary end leave through one routine that restores
 * the DOS vectors. install_handlers reads the old vectors into the shared record before it sets
 * new ones, and leave_program puts them back. The saved flag covers an end before installation,
 * when there is nothing to restore.
 */
#include "shell/handlers.h"

#include "shell/dos_calls.h"
#include "shell/messages.h"

handler_record handlers;

namespace {

constexpr uint8_t break_vector = 0x23;
constexpr uint8_t critical_vector = 0x24;

void text_mode() {
    pc::regs r;
    r.ax = 0x0003;
    pc::int86(0x10, r);
}

void on_break(pc::regs&) {
    text_mode();
    leave_program(status_break);
}

void on_critical_error(pc::regs&) {
    // Text mode is set before printing, so that the mode change does not wipe the message.
    text_mode();
    dos_print("File read/write error-drive may be open or disk unformatted$");
    leave_program(status_critical_error);
}

} // namespace

void install_handlers() {
    handlers.old_break = dos_get_vector(break_vector);
    handlers.old_critical = dos_get_vector(critical_vector);
    handlers.saved = true;
    handlers.on_break = pc::install_routine(on_break, true);
    handlers.on_critical = pc::install_routine(on_critical_error, true);
    dos_set_vector(break_vector, handlers.on_break);
    dos_set_vector(critical_vector, handlers.on_critical);
}

void leave_program(uint8_t status) {
    if (handlers.saved) {
        dos_set_vector(break_vector, handlers.old_break);
        dos_set_vector(critical_vector, handlers.old_critical);
    }
    cursor_visible(true);
    end_process(status);
}

void reset_handlers() {
    handlers = handler_record{};
}
