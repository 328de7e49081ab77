#include "platform/keyboard.h"

#include "platform/clock.h"
#include "platform/interrupts.h"
#include "platform/memory.h"

namespace pc::keyboard {

namespace {

constexpr uint16_t bios_data = 0x40;
constexpr uint16_t shift_flags = 0x17;
constexpr uint16_t extended_shift_flags = 0x18;
constexpr uint16_t buffer_head = 0x1A;
constexpr uint16_t buffer_tail = 0x1C;
constexpr uint16_t buffer_first = 0x1E;
constexpr uint16_t buffer_limit = 0x3E;
constexpr uint16_t break_flag = 0x71;
constexpr uint16_t buffer_start_word = 0x80;
constexpr uint16_t buffer_end_word = 0x82;

uint16_t data_word(uint16_t offset) {
    return peek16(linear(bios_data, offset));
}
void set_data_word(uint16_t offset, uint16_t value) {
    poke16(linear(bios_data, offset), value);
}

struct ring {
    uint16_t start, end;
};

// The ring the start and end words describe; the POST's ring when they make no sense.
ring buffer_ring() {
    uint16_t start = data_word(buffer_start_word), end = data_word(buffer_end_word);
    if (start % 2 != 0 || end % 2 != 0 || end < start + 4) return {buffer_first, buffer_limit};
    return {start, end};
}

uint16_t after(uint16_t slot, ring r) {
    slot = uint16_t(slot + 2);
    return slot >= r.end || slot < r.start ? r.start : slot;
}

// The standard read and peek (AH=00h/01h) hand the enhanced keyboard's grey keys over with
// ASCII 00h, as the 84-key keyboard delivered them; 10h/11h give the stored word.
uint16_t standard_key(uint16_t key) {
    return (key & 0xFF) == 0xE0 && key >> 8 != 0 ? uint16_t(key & 0xFF00) : key;
}

// Int 16h AH=00h/10h: wait for a key and take it, AX = scan << 8 | ascii.
void read_service(regs& r) {
    bool standard = r.ah() == 0x00;
    uint16_t key = read_key();
    r.ax = standard ? standard_key(key) : key;
}

// Int 16h AH=01h/11h: the next key in AX without taking it, zero flag clear; zero flag set when
// the buffer is empty.
void peek_service(regs& r) {
    bool standard = r.ah() == 0x01;
    if (std::optional<uint16_t> key = peek_key()) {
        r.ax = standard ? standard_key(*key) : *key;
        r.flags = uint16_t(r.flags & ~flag_zero);
    } else {
        r.flags = uint16_t(r.flags | flag_zero);
    }
}

// Int 16h AH=02h: AL = shift flags (0040h:0017h).
void shift_service(regs& r) {
    r.set_al(peek8(linear(bios_data, shift_flags)));
}

// Int 16h AH=05h: store CH scan code, CL ASCII code in the buffer; AL = 0, or 1 when full.
void store_service(regs& r) {
    r.set_al(push(r.cl(), r.ch()) ? 0 : 1);
}

struct keyboard_service {
    uint8_t function;
    void (*run)(regs&);
};

constexpr keyboard_service keyboard_services[] = {
    {0x00, read_service}, {0x10, read_service},  {0x01, peek_service},
    {0x11, peek_service}, {0x02, shift_service}, {0x05, store_service},
};

void int16(regs& r) {
    for (const keyboard_service& service : keyboard_services)
        if (service.function == r.ah()) return service.run(r);
}

// The BIOS's own Ctrl-Break handler: marks the break in 0040h:0071h bit 7.
void int1b(regs&) {
    uint32_t flag = linear(bios_data, break_flag);
    poke8(flag, uint8_t(peek8(flag) | 0x80));
}

} // namespace

void reset() {
    set_data_word(buffer_start_word, buffer_first);
    set_data_word(buffer_end_word, buffer_limit);
    set_data_word(buffer_head, buffer_first);
    set_data_word(buffer_tail, buffer_first);
    fill_block(linear(bios_data, buffer_first), 0, buffer_limit - buffer_first);
    poke8(linear(bios_data, shift_flags), 0);
    poke8(linear(bios_data, extended_shift_flags), 0);
    poke8(linear(bios_data, break_flag), 0);
    set_vector(0x16, install_routine(int16));
    set_vector(0x1B, install_routine(int1b));
}

bool push(uint8_t ascii, uint8_t scan) {
    ring r = buffer_ring();
    uint16_t tail = data_word(buffer_tail);
    uint16_t next = after(tail, r);
    if (next == data_word(buffer_head)) return false;
    set_data_word(tail, uint16_t(scan << 8 | ascii));
    set_data_word(buffer_tail, next);
    return true;
}

void press_break() {
    set_data_word(buffer_head, data_word(buffer_tail));
    regs r;
    int86(0x1B, r);
    push(0, 0);
}

bool key_waiting() {
    poll();
    return data_word(buffer_head) != data_word(buffer_tail);
}

std::optional<uint16_t> peek_key() {
    if (!key_waiting()) return std::nullopt;
    return data_word(data_word(buffer_head));
}

uint16_t read_key() {
    while (!key_waiting())
        idle(wait_kind::input);
    uint16_t head = data_word(buffer_head);
    uint16_t key = data_word(head);
    set_data_word(buffer_head, after(head, buffer_ring()));
    return key;
}

} // namespace pc::keyboard
