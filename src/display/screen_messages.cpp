/*
 * Routes text by display mode. A negative code becomes a message that show_error sends to
 * put_message when a graphics screen has a character height, and to show_status otherwise.
 * put_message alters shared display state while it draws and restores it before returning.
 */
#include "display/screen_messages.h"

#include "display/display_state.h"
#include "display/graphics_text.h"
#include "display/mode_table.h"
#include "display/put_line.h"
#include "shell/messages.h"
#include "shell/options.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t status_row = 22;

} // namespace

int16_t show_error(int16_t code, const char* name) {
    if (code >= 0) return 0;
    char message[message_size];
    error_message(code, name, message);
    if (display.graphics_active && display.char_height) {
        int16_t frame_mode = banks.frame_mode;
        banks.frame_mode = 0;
        // The last whole text row: 480 screen lines with 16-line characters give 480 / 16 - 1 =
        // 29.
        put_message(uint8_t(display_state.screen_h / display.char_height - 1), 0,
                    display.text_bright, message);
        banks.frame_mode = frame_mode;
    } else {
        show_status(message);
    }
    return 0;
}

void put_message(uint8_t row, uint8_t column, uint8_t colour, const char* text) {
    if (!display.graphics_active) {
        put_text(row, column, colour, text);
        return;
    }
    uint16_t length = uint16_t(std::strlen(text));
    uint16_t row_limit = display_state.row_limit;
    // put_line silently drops rows at or past the limit, so a lower limit would lose text near the
    // bottom of the screen.
    display_state.row_limit = std::max(row_limit, display_state.screen_h);
    unplaced_record unplaced = begin_unplaced();
    banks.planar_pending = 1;
    text_grid grid;
    grid.left = uint16_t(column * 8);
    grid.top = uint16_t(row * display.char_height);
    grid.width = uint16_t(length * 8);
    grid.cell_width = 8;
    grid.cell_height = display.char_height;
    grid.foreground = colour;
    grid.background = display.text_dark;
    draw_text_line(grid, reinterpret_cast<const uint8_t*>(text), length);
    end_unplaced(unplaced);
    display_state.row_limit = row_limit;
}

void show_status(const char* text) {
    if (options.return_mode) {
        print_line(text);
        return;
    }
    // Keeps background bits 4 to 6 and sets foreground 12: attribute 1Fh becomes 1Ch.
    put_text(status_row, 0, uint8_t((mode_block.menu_attr & 0x70) + 12), text);
}
