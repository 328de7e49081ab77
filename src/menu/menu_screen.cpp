// The text screen of the file menu and the directory tree: the colours, the list page in four
// columns of twenty, the bar, its movement, the message row and the prompts on it.
#include "display/adapter.h"
#include "display/mode_table.h"
#include "display/screen_messages.h"
#include "input/clicks.h"
#include "input/get_key.h"
#include "input/mouse.h"
#include "menu/menu.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "shell/dos_calls.h"
#include "shell/messages.h"
#include "writers/writers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Maps list lines to cells of the text screen and keeps the bar and the page in step with the
// cursor. Line text goes straight into video memory as pairs of character and attribute. The bar
// is an exclusive-OR of the attribute, so bar_shown and previous must tell truly whether and where
// it stands: a second toggle takes it away. Whatever repaints the page wipes the bar, and
// bar_shown has to be cleared before show_bar will draw it again.
constexpr uint16_t text_segment = 0xB800;
constexpr uint8_t page_rows = 20;
constexpr uint16_t page_lines = 80;
constexpr uint8_t bar_flip = 0x77;
constexpr uint8_t memory_column = 65;
constexpr uint8_t prompt_columns = 60;
constexpr uint8_t screen_columns = 80;

// A row is 80 cells of two bytes, so row 2, column 20 lies at 2 * 160 + 40 = 360.
uint32_t cell(uint8_t row, uint8_t column) {
    return pc::linear(text_segment, uint16_t(row * 160 + column * 2));
}

uint8_t line_row(const list_view& list, uint16_t index) {
    return uint8_t(list_first_row + (index - list.top) % page_rows);
}

uint8_t line_column(const list_view& list, uint16_t index) {
    return uint8_t(entry_size + 1) * uint8_t((index - list.top) / page_rows);
}

// The 19 characters of a line, each with `attribute`.
void put_line_text(const list_view& list, uint16_t index, uint8_t attribute) {
    const file_entry& e = entry_at(list, index);
    uint32_t at = cell(line_row(list, index), line_column(list, index));
    // The closing NUL is written as well, so the bar covers 19 cells and one cell stays free
    // between columns.
    for (size_t i = 0; i < entry_size; ++i, at += 2) {
        pc::poke8(at, uint8_t(e.text[i]));
        pc::poke8(at + 1, attribute);
    }
}

// Blanks in the info colour over the first `columns` of the message row.
void blank_message_row(uint8_t columns) {
    // Room for 80 blanks and the NUL; `columns` must not exceed screen_columns.
    char blanks[screen_columns + 1];
    std::memset(blanks, ' ', columns);
    blanks[columns] = 0;
    put_text(message_row, 0, info_colour(), blanks);
}

void show_memory() {
    char text[24];
    // The block size comes in paragraphs of 16 bytes: 32768 of them print as 524288.
    std::snprintf(text, sizeof text, "Memory=%lu", (unsigned long)dos_largest_block() * 16UL);
    put_text(message_row, memory_column, info_colour(), text);
}

} // namespace

uint8_t menu_colour() {
    return mode_block.menu_attr;
}
// Keeps the menu's background bits and sets its own foreground; the next three do the same. A
// menu_attr of 17h gives 1Ch here.
uint8_t info_colour() {
    return uint8_t((mode_block.menu_attr & 0x70) + 12);
}
uint8_t tagged_colour() {
    return uint8_t((mode_block.menu_attr & 0x70) + 13);
}
uint8_t selected_colour() {
    return uint8_t((mode_block.menu_attr & 0x70) + 14);
}
uint8_t resolution_colour() {
    return uint8_t((mode_block.menu_attr & 0x70) + 9);
}

void begin_screen() {
    set_mode(3, 0, 0, 0);
    cursor_visible(false);
    pointer_hide();
    clear_text(menu_colour());
    click_screen.menu_help = 0;
}

void end_screen(list_view& list, const char* message) {
    menu_message(message);
    // The cleared screen has no bar any more; with the flag still set show_bar would return at
    // once.
    list.bar_shown = false;
    show_bar(list);
    pointer_show();
}

void draw_page(const list_view& list) {
    click_screen.list_top = list.top;
    pointer_hide();
    char blanks[screen_columns + 1];
    std::memset(blanks, ' ', screen_columns);
    blanks[screen_columns] = 0;
    // All twenty rows are blanked first, because a short page would leave lines of the former one
    // standing.
    for (uint8_t row = 0; row < page_rows; ++row)
        put_text(uint8_t(list_first_row + row), 0, menu_colour(), blanks);
    for (uint16_t i = list.top; list.count && i <= list.bottom; ++i) {
        bool tagged = list.tags && tag_position(i) >= 0;
        put_line_text(list, i, tagged ? tagged_colour() : menu_colour());
    }
    pointer_show();
}

// Reads the attribute of the first cell through the BIOS and rewrites the whole line with it
// flipped: 17h becomes 60h, and 60h becomes 17h again. Lines outside the page are left alone.
void toggle_bar(const list_view& list, uint16_t index) {
    if (list.count == 0 || index < list.top || index > list.bottom) return;
    pointer_hide();
    set_cursor(line_row(list, index), line_column(list, index));
    pc::regs r;
    r.set_ah(0x08); // the character and attribute at the cursor
    pc::int86(0x10, r);
    put_line_text(list, index, uint8_t(r.ah() ^ bar_flip));
    pointer_show();
}

void show_bar(list_view& list) {
    if (list.bar_shown || list.count == 0) return;
    toggle_bar(list, list.cursor);
    list.previous = list.cursor;
    list.bar_shown = true;
}

void move_cursor(list_view& list, int16_t step) {
    if (step == 0) return;
    // The step counts from where the bar was last drawn, not from `cursor`, so callers reach a
    // given line by passing its distance from `previous`.
    int32_t cursor = std::clamp<int32_t>(int32_t(list.previous) + step, 0, list.last);
    list.cursor = uint16_t(cursor);
    if (list.cursor < list.top || list.cursor > list.bottom) {
        if (step > 0 && step <= page_rows)
            list.top = uint16_t(list.top + page_rows);
        else
            list.top = uint16_t(list.cursor / page_rows * page_rows);
        list.bottom = uint16_t(list.top + page_lines - 1);
        if (list.bottom > list.last) {
            list.bottom = list.last;
            // At the end of the list the last column becomes the fourth: with last 94, top is 80 -
            // 60 = 20. A shorter list starts at 0.
            list.top = uint16_t(std::max(0, list.last / page_rows * page_rows - 60));
        }
        list.bar_shown = false;
        draw_page(list);
    }
    if (list.cursor == list.previous && list.bar_shown) return;
    if (list.bar_shown) toggle_bar(list, list.previous);
    toggle_bar(list, list.cursor);
    list.bar_shown = true;
    list.previous = list.cursor;
}

void menu_message(const char* text) {
    pointer_hide();
    // The blanking must come first, as it covers the memory figure and the text too.
    blank_message_row(screen_columns);
    show_memory();
    show_status(text);
    pointer_show();
}

void clear_message() {
    menu_message("");
}

int16_t read_answer_key() {
    int16_t key = get_key(key_wait);
    if (key == 0) get_key(key_wait); // the scan code of an extended key
    return key;
}

int16_t menu_prompt(const char* prompt, char* answer, uint16_t limit) {
    pointer_hide();
    // Blanks 60 columns only, which spares "Memory=" at column 65. `answer` needs room for `limit`
    // characters and a NUL.
    blank_message_row(prompt_columns);
    pointer_show();
    cursor_visible(true);
    // The prompts of the text screen sit on the message row, below the rows of the boxes.
    int16_t result = prompt_line(prompt, int16_t(message_row - box_row), int16_t(limit), answer);
    cursor_visible(false);
    return result;
}
