/*
 * Builds message texts and puts text out by three routes. put_text writes straight to video memory
 * and leaves the BIOS cursor alone; the clearing and cursor routines go through int 10h;
 * print_line sends characters through DOS. Texts are joined by join_cut, which error_message and
 * print_joined give the size of their buffer.
 */
#include "shell/messages.h"

#include "platform/interrupts.h"
#include "platform/memory.h"
#include "shell/dos_calls.h"
#include "shell/format.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr uint16_t text_segment = 0xB800;
constexpr size_t joined_limit = 79;

pc::regs video_call(pc::regs r) {
    pc::int86(0x10, r);
    return r;
}

// The texts joined into `out` of `size` bytes, cut where it is full.
char* join_cut(char* out, size_t size, std::initializer_list<const char*> texts) {
    // One byte is kept for the NUL, so a size of 84 takes 83 characters, and `size` must be at
    // least 1. join_strings passes SIZE_MAX, which in effect means no cut: its caller answers for
    // the room.
    size_t n = 0;
    for (const char* text : texts)
        for (; *text && n + 1 < size; ++text)
            out[n++] = *text;
    out[n] = 0;
    return out;
}

} // namespace

char* error_message(int16_t code, const char* name, char* out) {
    switch (code) {
    case result_cannot_open: return join_cut(out, message_size, {"Can't open ", name});
    case result_not_valid:
        return join_cut(out, message_size, {name, " is not a valid ", format_ext, " file"});
    case result_file_error: return join_cut(out, message_size, {"File error in ", name});
    case result_no_output:
        return join_cut(out, message_size, {"Can't open output file, disk may be full"});
    case result_no_memory: return join_cut(out, message_size, {"Not enough memory"});
    case result_size_conflict:
        return join_cut(out, message_size, {"Image and screen sizes conflict in ", name});
    case result_not_supported: return join_cut(out, message_size, {"This mode not supported."});
    case result_no_8514: return join_cut(out, message_size, {"8514A interface not present."});
    default: break;
    }
    // The switch has taken -1 to -8, so what is left is the LZW codes from -9 down, and codes of 0
    // and above, which get the empty text.
    if (code < result_no_8514 && format_index == format_gif)
        return join_cut(out, message_size, {"Bad code in ", name});
    out[0] = 0;
    return out;
}

void put_text(uint8_t row, uint8_t column, uint8_t attribute, const char* text) {
    // A row is 80 cells of two bytes, character then attribute: row 2, column 5 starts at 2 * 160
    // + 5 * 2 = 330. Text longer than its row runs on into the next one.
    uint32_t at = pc::linear(text_segment, uint16_t(row * 160 + column * 2));
    for (; *text; ++text, at += 2) {
        pc::poke8(at, uint8_t(*text));
        pc::poke8(at + 1, attribute);
    }
}

void clear_text(uint8_t attribute) {
    // The BIOS call writes from the cursor and does not move it, so it must be home first for the
    // 80 x 25 = 2000 cells to cover the screen.
    set_cursor(0, 0);
    pc::regs r;
    r.ax = 0x0920; // AH=09h: write AL = blank CX times with attribute BL
    // The attribute fills BL only; BH, the display page, stays 0.
    r.bx = attribute;
    r.cx = 2000;
    video_call(r);
}

void set_cursor(uint8_t row, uint8_t column) {
    pc::regs r;
    r.set_ah(0x02);
    r.set_dh(row);
    r.set_dl(column);
    video_call(r);
}

cursor_place get_cursor() {
    pc::regs r;
    r.set_ah(0x03);
    r = video_call(r);
    return {r.dh(), r.dl()};
}

void cursor_visible(bool visible) {
    pc::regs r;
    r.set_ah(0x03);
    r = video_call(r);
    // The present shape is read first and only bit 13 of CX (bit 5 of CH) changes, so hiding and
    // showing keeps the cursor's lines: 0607h becomes 2607h, then 0607h again.
    uint16_t lines = r.cx;
    r = pc::regs{};
    r.set_ah(0x01);
    r.cx = visible ? uint16_t(lines & ~0x2000) : uint16_t(lines | 0x2000);
    video_call(r);
}

char* join_strings(char* destination, std::initializer_list<const char*> texts) {
    return join_cut(destination, SIZE_MAX, texts);
}

void print_line(const char* text) {
    for (; *text; ++text)
        dos_put_char(*text);
    dos_put_char('\r');
    dos_put_char('\n');
}

void print_joined(std::initializer_list<const char*> texts) {
    char line[joined_limit + 1];
    print_line(join_cut(line, sizeof line, texts));
}

const char* base_name(const char* path) {
    const char* slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

void copy_text(char* out, size_t size, const char* text) {
    // The length is measured before anything moves, and memmove allows the overlap. `size` must be
    // at least 1, or size - 1 wraps.
    size_t n = strnlen(text, size - 1);
    std::memmove(out, text, n);
    out[n] = 0;
}

void append_text(char* out, size_t size, const char* text) {
    // Both lengths are bounded, so the room left cannot go below zero: with size 10 and "ABCDEF"
    // in place, 3 more characters fit. A full field stays as it is.
    size_t length = strnlen(out, size - 1);
    size_t n = strnlen(text, size - 1 - length);
    std::memmove(out + length, text, n);
    out[length + n] = 0;
}
