// The console device of DOS: character output to the screen through the video BIOS teletype
// (int 10h AH=0Eh) and to the host's echo, keyboard input through the BIOS keyboard with
// DOS's line editing, and the Ctrl-C check that calls int 23h.
#include "platform/dos.h"
#include "platform/dos_internal.h"

#include "platform/keyboard.h"
#include "platform/memory.h"

#include <array>

namespace pc::dos {

namespace {

constexpr uint8_t ctrl_c = 0x03;
constexpr uint8_t bell = 0x07;
constexpr uint8_t backspace = 0x08;
constexpr uint8_t tab = 0x09;
constexpr uint8_t line_feed = 0x0A;
constexpr uint8_t carriage_return = 0x0D;
constexpr uint8_t escape = 0x1B;
constexpr uint8_t rubout = 0x7F;
constexpr uint8_t string_end = '$';
constexpr size_t handle_line_room = 128;
constexpr uint32_t active_page = linear(0x40, 0x62);

std::function<void(char)> echo;
int column = 0;        // where DOS thinks the cursor is, for tab stops
int pending_scan = -1; // the scan code still owed after an extended key's 0
std::string line_rest; // what handle reads have not yet taken of the last line typed

void screen_out(uint8_t c) {
    far_ptr video = get_vector(0x10);
    if (!routine_at(video)) return;
    regs r;
    r.ax = uint16_t(0x0E00 | c);
    r.bx = uint16_t(peek8(active_page) << 8 | 0x07);
    call_far(video, r);
}

// The next character as the console driver delivers it: an extended key as 0 and then its
// scan code; Ctrl-Break (key 0000h) as Ctrl-C.
uint8_t next_char() {
    if (pending_scan >= 0) {
        auto scan = uint8_t(pending_scan);
        pending_scan = -1;
        return scan;
    }
    uint16_t key = keyboard::read_key();
    if (key == 0) return ctrl_c;
    auto ascii = uint8_t(key);
    auto scan = uint8_t(key >> 8);
    if ((ascii == 0 || ascii == 0xE0) && scan != 0) {
        pending_scan = scan;
        return 0;
    }
    return ascii;
}

bool break_waiting() {
    std::optional<uint16_t> key = keyboard::peek_key();
    return pending_scan < 0 && key && (*key == 0 || uint8_t(*key) == ctrl_c);
}

// Ctrl-C: "^C" on the console, then int 23h with the caller's registers.  A handler that
// returns with carry set asks DOS to end the process; one that returns otherwise lets the
// call start again.
void control_c(const regs& caller) {
    console_text("^C\r\n");
    regs r = caller;
    int86(0x23, r);
    if (r.carry()) end_process(0);
}

// A character for the functions that check Ctrl-C; the call goes on after the handler.
uint8_t checked_char(regs& r) {
    for (;;) {
        bool scan_byte = pending_scan >= 0;
        uint8_t c = next_char();
        if (c != ctrl_c || scan_byte) return c;
        control_c(r);
    }
}

void echo_char(uint8_t c) {
    if (c >= 0x20) return console_out(c);
    console_out('^');
    console_out(uint8_t(c + '@'));
}

// A line typed with DOS's editing: Backspace takes back a character, Esc starts the line
// again, Ctrl-C runs the Ctrl-C path and starts it again, Enter ends it.  The line holds at
// most room - 1 characters; a key beyond that beeps.  Extended keys are not kept.
std::string read_line(size_t room, regs& r) {
    std::string line;
    for (;;) {
        bool scan_byte = pending_scan >= 0;
        uint8_t c = next_char();
        if (scan_byte || c == 0) continue;
        if (c == ctrl_c) {
            control_c(r);
            line.clear();
        } else if (c == carriage_return) {
            console_out(carriage_return);
            return line;
        } else if (c == backspace || c == rubout) {
            if (line.empty()) continue;
            line.pop_back();
            console_text("\b \b");
        } else if (c == escape) {
            console_text("\\\r\n");
            line.clear();
        } else if (line.size() + 1 >= room) {
            console_out(bell);
        } else {
            line += char(c);
            echo_char(c);
        }
    }
}

void flush_keyboard() {
    while (keyboard::key_waiting())
        keyboard::read_key();
    pending_scan = -1;
    line_rest.clear();
}

} // namespace

void set_console_echo(std::function<void(char)> to) {
    echo = std::move(to);
}

void reset_console() {
    column = 0;
    pending_scan = -1;
    line_rest.clear();
}

void console_out(uint8_t c) {
    if (c == tab) {
        do {
            console_out(' ');
        } while (column % 8 != 0);
        return;
    }
    screen_out(c);
    if (echo) echo(char(c));
    if (c == carriage_return) {
        column = 0;
    } else if (c == backspace) {
        if (column > 0) --column;
    } else if (c >= 0x20) {
        ++column;
    }
}

void console_text(std::string_view text) {
    for (char c : text)
        console_out(uint8_t(c));
}

uint16_t console_read(uint32_t address, uint16_t count, regs& r) {
    if (line_rest.empty()) {
        line_rest = read_line(handle_line_room, r) + "\r\n";
        console_out(line_feed);
    }
    size_t n = std::min<size_t>(count, line_rest.size());
    write_block(address, line_rest.data(), n);
    line_rest.erase(0, n);
    return uint16_t(n);
}

bool console_input_ready() {
    return pending_scan >= 0 || keyboard::key_waiting();
}

void poll_break(regs& r) {
    if (!break_waiting()) return;
    keyboard::read_key();
    control_c(r);
}

// 01h: read a character with echo into AL; checks Ctrl-C.
void read_char_echo(regs& r) {
    bool scan_byte = pending_scan >= 0;
    uint8_t c = checked_char(r);
    if (!scan_byte && c != 0) console_out(c);
    r.set_al(c);
}

// 02h: write DL; checks Ctrl-C.
void display_char(regs& r) {
    poll_break(r);
    console_out(r.dl());
    r.set_al(r.dl());
}

// 06h: DL = FFh: a character in AL if one is there (zero flag clear), else the zero flag set;
// any other DL is written.  No Ctrl-C check.
void direct_console(regs& r) {
    if (r.dl() != 0xFF) {
        console_out(r.dl());
        r.set_al(r.dl());
        return;
    }
    if (!console_input_ready()) {
        r.set_al(0);
        r.flags |= flag_zero;
        return;
    }
    r.set_al(next_char());
    r.flags &= uint16_t(~flag_zero);
}

// 07h: wait for a character, no echo, no Ctrl-C check.
void direct_input(regs& r) {
    r.set_al(next_char());
}

// 08h: wait for a character, no echo; checks Ctrl-C.
void read_char(regs& r) {
    r.set_al(checked_char(r));
}

// 09h: write the text at DS:DX up to its "$".
void print_string(regs& r) {
    poll_break(r);
    for (uint16_t i = 0;; ++i) {
        uint8_t c = peek8(linear(r.ds, uint16_t(r.dx + i)));
        if (c == string_end || i == 0xFFFF) break;
        console_out(c);
    }
    r.set_al(string_end);
}

// 0Ah: read a line into the buffer at DS:DX (byte 0 its room including the CR; byte 1 gets
// the length, then the text and a CR).
void buffered_input(regs& r) {
    uint32_t buffer = linear(r.ds, r.dx);
    uint8_t room = peek8(buffer);
    if (room == 0) return;
    std::string line = read_line(room, r);
    poke8(buffer + 1, uint8_t(line.size()));
    write_block(buffer + 2, line.data(), line.size());
    poke8(buffer + 2 + uint32_t(line.size()), carriage_return);
}

// 0Bh: AL = FFh when a character is waiting, else 00h; checks Ctrl-C.
void input_status(regs& r) {
    poll_break(r);
    r.set_al(console_input_ready() ? 0xFF : 0x00);
}

// 0Ch: empty the type-ahead buffer, then run input function AL (01h, 06h, 07h, 08h, 0Ah).
void flush_and_read(regs& r) {
    struct input_row {
        uint8_t function;
        void (*run)(regs&);
    };
    static constexpr std::array<input_row, 5> inputs{{
        {0x01, read_char_echo},
        {0x06, direct_console},
        {0x07, direct_input},
        {0x08, read_char},
        {0x0A, buffered_input},
    }};
    flush_keyboard();
    for (const input_row& row : inputs)
        if (row.function == r.al()) return row.run(r);
    r.set_al(0);
}

} // namespace pc::dos
