#include "readers/get_key.h"

#include "platform/clock.h"
#include "platform/interrupts.h"
#include "shell/options.h"

int16_t mouse_event = 0;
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

// A character is waiting: take it.
int16_t keyboard_key(int16_t mode) {
    if (scan_owed) {
        scan_owed = 0;
        return read_char();
    }
    mouse_event = 0;
    int16_t key = upper_case(read_char());
    if ((mode & 3) == 0) {
        if (key == 0) scan_owed = 1;
        return key;
    }
    return whole_key(key);
}

} // namespace

int16_t get_key(int16_t mode) {
    for (;;) {
        if (char_waiting()) return keyboard_key(mode);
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
