// Message boxes: rectangles of the screen saved in DOS memory before a prompt or a message is
// drawn over the picture, and put back byte for byte when the box closes.  The saved bytes keep
// the layout of the mode: the four planes one after another in the planar 16-colour modes (a
// row of bytes of each plane at a time), the bytes of each scan line in the packed 16-colour,
// 256-colour and hi-colour modes, the 8514/A's pixels through its block transfers, and the
// character cells on the text screen.  The prompts that read keys in a box live here too.

#include "display/video_window.h"
#include "writers/writers.h"

#include "display/adapter.h"
#include "display/display_state.h"
#include "display/mode_table.h"
#include "display/put_line.h"
#include "display/screen_messages.h"
#include "input/get_key.h"
#include "platform/memory.h"
#include "shell/dos_calls.h"
#include "shell/messages.h"
#include "shell/options.h"

#include <algorithm>
#include <cstring>
#include <vector>

box_slot boxes[box_slots];
int16_t open_boxes = 0;
int16_t box_row = 0;

namespace {

constexpr uint16_t text_segment = 0xB800;
constexpr int16_t text_rows = 25;
constexpr int16_t text_columns = 80;
constexpr uint8_t key_backspace = 8;

enum class box_layout { text, adapter, planar, packed, linear };

box_layout layout() {
    if (!display.graphics_active) return box_layout::text;
    if (display.active_8514) return box_layout::adapter;
    if (display.packed16) return box_layout::packed;
    if (!options.color256) return box_layout::planar;
    return box_layout::linear;
}

// The bytes of one saved row.
uint32_t row_bytes(box_layout kind, const box_slot& box) {
    switch (kind) {
    case box_layout::text: return uint32_t(box.right - box.left) * 2;
    case box_layout::planar: return uint32_t((box.right + 7) / 8 - box.left / 8);
    case box_layout::packed: return uint32_t((box.right + 1) / 2 - box.left / 2);
    default: return uint32_t(box.right - box.left);
    }
}

uint32_t saved_size(box_layout kind, const box_slot& box) {
    uint32_t planes = kind == box_layout::planar ? 4 : 1;
    return planes * row_bytes(kind, box) * uint32_t(box.bottom - box.top);
}

// The rectangle of text rows and columns on the screen, in the units of the layout; false when
// nothing of it lies on the screen.
bool place_box(box_layout kind, int16_t row, int16_t column, int16_t last_row, int16_t last_column,
               box_slot& box) {
    int32_t r0 = std::max<int16_t>(row, 0), r1 = std::max<int16_t>(last_row, 0);
    int32_t c0 = std::max<int16_t>(column, 0), c1 = std::max<int16_t>(last_column, 0);
    int32_t width, height;
    if (kind == box_layout::text) {
        width = text_columns;
        height = text_rows;
    } else {
        if (display.char_height == 0) return false;
        int32_t b = pixel_bytes();
        c0 *= 8 * b;
        c1 *= 8 * b;
        r0 *= display.char_height;
        r1 *= display.char_height;
        width = int32_t(display_state.screen_w) * b;
        height = video_rows();
    }
    c1 = std::min(c1, width);
    r1 = std::min(r1, height);
    if (c0 >= c1 || r0 >= r1) return false;
    box.left = uint16_t(c0);
    box.right = uint16_t(c1);
    box.top = uint16_t(r0);
    box.bottom = uint16_t(r1);
    return true;
}

// The rows of a box between the screen and its block, in the layout of the mode.  Rows of the
// block follow one another; in the planar modes all rows of plane 3 come first, then plane 2,
// plane 1 and plane 0.
void move_box(box_layout kind, const box_slot& box, bool restore) {
    uint32_t block = pc::linear(box.segment, 0);
    uint32_t bytes = row_bytes(kind, box);
    uint16_t rows = uint16_t(box.bottom - box.top);
    std::vector<uint8_t> row(bytes);

    if (kind == box_layout::text) {
        for (uint16_t r = 0; r < rows; ++r, block += bytes) {
            uint32_t at = pc::linear(text_segment, uint16_t((box.top + r) * 160 + box.left * 2));
            if (restore) {
                pc::read_block(block, row.data(), bytes);
                pc::write_block(at, row.data(), bytes);
            } else {
                pc::read_block(at, row.data(), bytes);
                pc::write_block(block, row.data(), bytes);
            }
        }
        return;
    }
    if (kind == box_layout::adapter) {
        // Blocks of rows that stay below 64 KB each.
        uint16_t width = uint16_t(box.right - box.left);
        uint16_t chunk = uint16_t(std::max<uint32_t>(1, 0xFFFF / width));
        for (uint16_t r = 0; r < rows; r = uint16_t(r + chunk)) {
            uint16_t n = std::min<uint16_t>(chunk, uint16_t(rows - r));
            uint32_t offset = uint32_t(r) * width;
            pc::far_ptr data{uint16_t(box.segment + (offset >> 4)), uint16_t(offset & 0x0F)};
            if (restore)
                ai_put_block(box.left, uint16_t(box.top + r), width, n, data);
            else
                ai_get_block(box.left, uint16_t(box.top + r), width, n, data);
        }
        return;
    }

    uint16_t first_byte = kind == box_layout::planar   ? uint16_t(box.left / 8)
                          : kind == box_layout::packed ? uint16_t(box.left / 2)
                                                       : box.left;
    int plane_count = kind == box_layout::planar ? 4 : 1;
    for (int p = plane_count - 1; p >= 0; --p) {
        if (kind == box_layout::planar) {
            planar_state(restore ? 3 : 2);
            if (restore)
                set_map_mask(uint8_t(1 << p));
            else
                set_read_map(uint8_t(p));
        }
        for (uint16_t r = 0; r < rows; ++r, block += bytes) {
            uint32_t address = uint32_t(box.top + r) * display_state.line_bytes + first_byte;
            if (restore) {
                pc::read_block(block, row.data(), bytes);
                copy_to_screen(address, row.data(), bytes);
            } else {
                copy_from_screen(address, row.data(), bytes);
                pc::write_block(block, row.data(), bytes);
            }
        }
    }
    if (kind == box_layout::planar) {
        if (restore) set_map_mask(0x0F); // all four planes again
        banks.planar_pending = 1;
    }
}

// Characters that fit from `column` to the right edge of the screen.
size_t room_from(int16_t column) {
    int32_t columns = display.graphics_active ? display_state.screen_w / 8 : text_columns;
    return size_t(std::max<int32_t>(columns - column, 0));
}

// Text at a text row and column in a colour, cut at the right edge of the screen; a row off the
// screen draws nothing.
void draw_text(int16_t row, int16_t column, uint8_t colour, const char* text) {
    if (row < 0 || column < 0) return;
    char line[text_columns + 1];
    copy_text(line, std::min(sizeof line, room_from(column) + 1), text);
    bool off_screen =
        display.graphics_active
            ? display.char_height == 0 || uint32_t(row) * display.char_height >= video_rows()
            : row >= text_rows;
    if (!line[0] || off_screen) return;
    on_screen screen;
    put_message(uint8_t(row), uint8_t(column), colour, line);
}

void echo_key(int16_t row, int16_t column, int16_t key, uint8_t colour) {
    char text[2] = {char(key), 0};
    draw_text(row, column, colour, text);
}

// A key as read_line and ask_yes_no take it: an extended key (0 and its scan code) is read
// whole and comes back as 0.
int16_t next_key() {
    int16_t key = get_key(key_wait);
    if (key == 0) get_key(key_wait);
    return key;
}

} // namespace

int16_t open_box(int16_t row, int16_t column, int16_t last_row, int16_t last_column) {
    int16_t slot = 0;
    while (slot < box_slots && boxes[slot].used)
        ++slot;
    if (slot == box_slots) return 0;
    box_layout kind = layout();
    box_slot box;
    if (!place_box(kind, row, column, last_row, last_column, box)) return 0;
    uint32_t paragraphs = (saved_size(kind, box) + 15) / 16;
    if (paragraphs > 0xFFFF || dos_allocate(uint16_t(paragraphs), box.segment) != 0) return 0;
    {
        on_screen screen;
        move_box(kind, box, false);
    }
    box.used = 1;
    boxes[slot] = box;
    ++open_boxes;
    return int16_t(slot + 1);
}

void close_box(int16_t handle) {
    if (handle < 1 || handle > box_slots) return;
    box_slot& box = boxes[handle - 1];
    if (!box.used) return;
    {
        on_screen screen;
        move_box(layout(), box, true);
    }
    dos_free(box.segment);
    box = box_slot{};
    --open_boxes;
}

void close_all_boxes() {
    for (int16_t handle = box_slots; handle >= 1; --handle)
        close_box(handle);
}

uint8_t box_text_colour() {
    if (!display.graphics_active) return uint8_t((mode_block.menu_attr & 0x70) + 12);
    return display.text_bright;
}

void box_text(int16_t row, int16_t column, const char* text) {
    draw_text(row, column, box_text_colour(), text);
}

int16_t show_box(int16_t row, int16_t column, const char* text) {
    int16_t handle =
        open_box(row, column, int16_t(row + 1), int16_t(column + int16_t(std::strlen(text))));
    if (handle) box_text(row, column, text);
    return handle;
}

int16_t ask_yes_no(int16_t row, int16_t column, const char* prompt) {
    auto length = int16_t(std::strlen(prompt));
    int16_t handle = open_box(row, column, int16_t(row + 1), int16_t(column + length + 5));
    if (handle) box_text(row, column, prompt);
    for (;;) {
        int16_t key = next_key();
        if (handle && key >= ' ') echo_key(row, int16_t(column + length), key, box_text_colour());
        if (key == 'Y' || key == 'N' || key == key_esc) return int16_t(key | handle << 8);
    }
}

int16_t read_line(char* destination, uint8_t colour, int16_t maximum) {
    cursor_place at = get_cursor();
    int16_t typed = 0;
    for (;;) {
        int16_t key = next_key();
        int16_t column = int16_t(at.column + typed);
        if (key == key_enter) {
            destination[typed] = 0;
            return 0;
        }
        if (key == key_esc) return 27;
        if (key == key_backspace) {
            if (typed == 0) continue;
            --typed;
            echo_key(at.row, int16_t(column - 1), ' ', colour);
        } else if (key > 0 && key < 256 && key != key_backspace && typed < maximum) {
            echo_key(at.row, column, key, colour);
            destination[typed++] = char(key);
        } else {
            continue;
        }
        set_cursor(at.row, uint8_t(at.column + typed));
    }
}

int16_t prompt_line(const char* prompt, int16_t row_offset, int16_t maximum, char* destination) {
    auto row = int16_t(box_row + row_offset);
    box_text(row, 0, prompt);
    set_cursor(uint8_t(row), uint8_t(std::strlen(prompt)));
    return read_line(destination, box_text_colour(), maximum) == 27 ? -1 : 0;
}

void reset_boxes() {
    for (box_slot& box : boxes)
        box = box_slot{};
    open_boxes = 0;
    box_row = 0;
}
