// Click translation: the key a new press makes, by what the screen shows under the pointer.
// Graphics screens: Enter and the help key, or the command of a help row.  Text screens: the key
// names of the file menu's help lines, or the file menu's (and the directory tree's) title row,
// resolution row, list page and two status lines.

#include "input/clicks.h"

#include "display/display_state.h"
#include "display/mode_table.h"
#include "display/put_line.h"
#include "input/mouse.h"
#include "platform/interrupts.h"
#include "shell/format.h"
#include "shell/keys.h"
#include "shell/options.h"

#include <span>

click_screen_record click_screen;

int16_t mouse_event = 0;

namespace {

// A key of the tables: a plain character, or an extended key by its scan code.
constexpr int16_t extended_flag = 0x100;
constexpr int16_t ext(uint8_t scan) {
    return int16_t(extended_flag | scan);
}

// The resolution words of the status line change a setting and give 127.
enum class setting : uint8_t { none, lock, automatic, normal };

// The key under columns first..last of a text row.
struct column_key {
    uint8_t row;
    uint8_t first;
    uint8_t last;
    int16_t key;
    setting change = setting::none;
};

// The key names in the file menu's help lines.
constexpr column_key menu_help_keys[] = {
    {5, 0, 4, ext(scan_alt_t)},   {5, 26, 30, ext(scan_alt_u)},   {6, 0, 4, ext(scan_alt_c)},
    {6, 20, 24, ext(scan_alt_m)}, {7, 0, 4, ext(scan_alt_d)},     {7, 51, 55, ext(scan_alt_z)},
    {8, 0, 4, ext(scan_alt_r)},   {9, 0, 4, ext(scan_alt_x)},     {14, 28, 29, ext(scan_f2)},
    {15, 0, 1, ext(scan_f3)},     {15, 48, 49, ext(scan_f4)},     {16, 0, 1, ext(scan_f5)},
    {16, 3, 4, ext(scan_f6)},     {17, 0, 1, ext(scan_f7)},       {19, 0, 1, ext(scan_f8)},
    {20, 0, 1, ext(scan_f9)},     {20, 48, 53, ext(scan_alt_f9)}, {21, 0, 1, ext(scan_f10)},
};

// The title row and the words of the two status lines of the file menu; the directory tree
// shares them, its scan key first.
constexpr column_key tree_keys[] = {
    {24, 0, 15, ext(scan_alt_s)},
};
constexpr column_key menu_keys[] = {
    {0, 0, 29, ext(scan_f4)},
    {0, 30, 79, ext(scan_f9)},
    {23, 0, 4, key_space},
    {23, 6, 8, ext(scan_alt_t)},
    {23, 10, 14, ext(scan_alt_u)},
    {23, 16, 25, key_enter},
    {23, 27, 34, key_esc},
    {23, 36, 42, ext(scan_f1)},
    {23, 44, 52, ext(scan_f2)},
    {23, 54, 60, ext(scan_f3)},
    {23, 62, 71, ext(scan_f4)},
    {23, 74, 75, ext(scan_left)},
    {23, 78, 79, ext(scan_right)},
    {24, 0, 1, ext(scan_f5)},
    {24, 3, 4, ext(scan_f6)},
    {24, 13, 14, ext(scan_f7)},
    {24, 16, 19, key_setting_changed, setting::lock},
    {24, 21, 24, key_setting_changed, setting::automatic},
    {24, 26, 29, key_setting_changed, setting::normal},
    {24, 31, 37, ext(scan_f8)},
    {24, 39, 45, ext(scan_f9)},
    {24, 47, 56, ext(scan_alt_f9)},
    {24, 58, 69, ext(scan_f10)},
    {24, 71, 74, ext(scan_pgup)},
    {24, 76, 79, ext(scan_pgdn)},
};

// The rows of the viewing commands' help screen that carry a command; `every_mode`: also in the
// modes of more than one byte per pixel.  Row 7 is the Targa command.
struct help_row {
    uint8_t row;
    int16_t key;
    bool every_mode;
};

constexpr uint8_t targa_row = 7;
constexpr uint16_t help_columns = 23;

constexpr help_row view_help_rows[] = {
    {3, 'A', false},
    {4, 'B', false},
    {5, 'C', false},
    {6, 'D', false},
    {7, 'E', true},
    {8, 'F', false},
    {9, 'G', false},
    {10, 'I', false},
    {11, 'M', false},
    {12, 'P', false},
    {13, 'R', false},
    {14, 'S', true},
    {15, 'T', true},
    {16, 'U', false},
    {17, 'V', false},
    {18, 'W', true},
    {19, 'Z', true},
    {20, '<', false},
    {21, '>', false},
    {23, ext(scan_alt_f), true},
    {24, ext(scan_alt_x), true},
    {25, ext(scan_alt_f10), false},
};

constexpr uint8_t list_first_row = 2;
constexpr uint8_t list_last_row = 21;
constexpr uint8_t list_rows = 20;
constexpr uint8_t resolution_row = 1;
constexpr uint8_t drive_columns = 3;
constexpr uint8_t resolution_columns = 10;

const column_key* find_key(std::span<const column_key> table, uint8_t row, uint8_t column) {
    for (const column_key& k : table)
        if (k.row == row && column >= k.first && column <= k.last) return &k;
    return nullptr;
}

bool row_listed(std::span<const column_key> table, uint8_t row) {
    for (const column_key& k : table)
        if (k.row == row) return true;
    return false;
}

// An extended key goes into the BIOS keyboard buffer as a typed one (int 16h AH=05h: ASCII 0,
// the scan code), so that the key read after the click delivers it.
int16_t deliver(int16_t key) {
    if (!(key & extended_flag)) return key;
    pc::regs r;
    r.set_ah(0x05);
    r.set_ch(uint8_t(key));
    r.set_cl(0);
    pc::int86(0x16, r);
    return click_stored;
}

int16_t apply(const column_key& k) {
    switch (k.change) {
    case setting::none: break;
    case setting::lock:
        ++options.lock_res;
        options.auto_res = 0;
        break;
    case setting::automatic:
        options.lock_res = 0;
        ++options.auto_res;
        break;
    case setting::normal: options.lock_res = options.auto_res = 0; break;
    }
    return deliver(k.key);
}

int16_t graphics_click(uint8_t row, uint8_t column, bool right) {
    if (!click_screen.view_help) return right ? int16_t('/') : key_enter;
    if (right) return key_esc;
    if (column > help_columns * pixel_bytes()) return no_click;
    bool one_byte = pixel_bytes() == 1;
    for (const help_row& h : view_help_rows) {
        if (h.row != row) continue;
        if (!h.every_mode && !one_byte) break;
        if (row == targa_row && format_index != format_targa) break;
        return deliver(h.key);
    }
    return key_enter;
}

// A click on the resolution row of the file menu selects the mode under it.
int16_t resolution_click(uint8_t column) {
    const mode_entry* list = options.color256 ? mode_block.modes256 : mode_block.modes16;
    size_t k = column / resolution_columns;
    if (k >= mode_list_slots || list[k].width == 0) return key_no_command;
    (options.color256 ? options.index256 : options.index16) = int16_t(k);
    return key_setting_changed;
}

int16_t text_click(int16_t mode, uint8_t row, uint8_t column, bool right) {
    bool tree = mode == key_wait_tree;
    if (right && (tree || click_screen.menu_help)) return key_esc;
    if (click_screen.menu_help) {
        if (const column_key* k = find_key(menu_help_keys, row, column)) return apply(*k);
        return row_listed(menu_help_keys, row) ? no_click : key_enter;
    }
    if (row == resolution_row)
        return tree ? int16_t('A' + column / drive_columns) : resolution_click(column);
    if (row >= list_first_row && row <= list_last_row)
        return int16_t(key_list_entry + click_screen.list_top + list_rows * (column / list_rows) +
                       (row - list_first_row));
    const column_key* k = tree ? find_key(tree_keys, row, column) : nullptr;
    if (!k) k = find_key(menu_keys, row, column);
    return k ? apply(*k) : no_click;
}

} // namespace

int16_t click_to_key(int16_t mode) {
    uint16_t position = mouse_status();
    bool left = mouse.buttons & 1, right = mouse.buttons & 2;
    if (!left && !right) {
        mouse.press_latch = 0;
        return no_click;
    }
    if (mouse.press_latch) return no_click;
    mouse.press_latch = 1;
    if (options.slide_show) return right ? key_esc : key_enter;
    mouse_event = 1;
    if ((left && right) || (mode == key_poll && right)) return key_esc;
    uint8_t row = uint8_t(position >> 8 & 0x7F), column = uint8_t(position & 0x7F);
    if (display.graphics_active) return graphics_click(row, column, right);
    return text_click(mode, row, column, right);
}

void reset_clicks() {
    click_screen = click_screen_record{};
}
