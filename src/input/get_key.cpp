#include "input/get_key.h"

#include "display/display_state.h"
#include "input/clicks.h"
#include "platform/clock.h"
#include "platform/interrupts.h"
#include "shell/options.h"

int16_t slide_pause = 0;
int16_t slide_abort = 0;

namespace {

// Modes 0 and 4 returned the 0 of an extended key: its scan code is the next character.
int16_t scan_owed = 0;

// DOS 0Bh: is a character waiting (a poll: no time passes)?
bool char_waiting() {
    pc::regs r;
    r.set_ah(0x0B);
    pc::int86(0x21, r);
    return r.al() == 0xFF;
}

// DOS 08h: the next character without echo (an extended key as 0, then its scan code).
uint8_t read_char() {
    pc::regs r;
    r.set_ah(0x08);
    pc::int86(0x21, r);
    return r.al();
}

int16_t upper_case(uint8_t c) {
    return c >= 'a' && c <= 'z' ? int16_t(c - 'a' + 'A') : int16_t(c);
}

// The modes that hand over whole keys: a running slide show takes Space and ESC as its own
// signals too, and an extended key becomes its scan code.
int16_t whole_key(int16_t key) {
    if (options.slide_show) {
        if (key == key_space) slide_pause = !slide_pause;
        if (key == key_esc) slide_abort = 1;
    }
    if (key == 0) return read_char();
    return key;
}

// A key in the mode: modes 0 and 4 hand it over as it is (the scan code of an extended key is
// the next character), the others as a whole key.
int16_t mode_key(int16_t mode, int16_t key) {
    if ((mode & 3) == 0) {
        if (key == 0) scan_owed = 1;
        return key;
    }
    return whole_key(key);
}

// A character is waiting: take it.
int16_t keyboard_key(int16_t mode) {
    if (scan_owed) {
        scan_owed = 0;
        return read_char();
    }
    mouse_event = 0;
    return mode_key(mode, upper_case(read_char()));
}

// A new press, or nothing: its key in the mode, or no_click.
int16_t mouse_key(int16_t mode) {
    int16_t key = click_to_key(mode);
    if (key == no_click) return no_click;
    if (key != click_stored) return mode_key(mode, key);
    // The click's extended key waits in the keyboard buffer: read it as a typed one, still a
    // key of the mouse.
    key = keyboard_key(mode);
    mouse_event = 1;
    return key;
}

} // namespace

int16_t get_key(int16_t mode) {
    for (;;) {
        if (char_waiting()) return keyboard_key(mode);
        if (display.mouse_present) {
            int16_t key = mouse_key(mode);
            if (key != no_click) return key;
        }
        if (mode == key_poll) return 0;
        pc::idle(pc::wait_kind::input);
    }
}

void reset_get_key() {
    mouse_event = 0;
    slide_pause = 0;
    slide_abort = 0;
    scan_owed = 0;
}
