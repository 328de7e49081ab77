#include "run/state_file.h"

#include "display/adapter.h"
#include "display/mode_table.h"
#include "display/picture_info.h"
#include "display/put_line.h"
#include "display/screen_palette.h"
#include "platform/memory.h"
#include "shell/dos_calls.h"
#include "shell/entry.h"
#include "shell/line_buffer.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "truecolour/palette_map.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t screen_segment = 0xA000;

// The state file names itself in the messages of a failed read.
int16_t failed(int16_t code) {
    copy_text(entry.current_path, path_size, state_file_name);
    return code;
}

// A record another run wrote, or anything else of 102 bytes: every field the restore divides
// by, indexes tables with or copies as text must be one a run can have written.
bool plausible(const state_file_record& s) {
    constexpr uint8_t largest_kind = 5, largest_bytes_pp = 4, list_entries = 10;
    const display_state_record& d = s.display;
    bool granularity = d.granularity != 0 && d.granularity <= 64 && 64 % d.granularity == 0;
    return granularity && d.kind <= largest_kind && d.bytes_pp >= 1 &&
           d.bytes_pp <= largest_bytes_pp && d.screen_w != 0 && d.screen_h != 0 &&
           d.line_bytes != 0 && s.chipset < chipset_count && s.index256 >= 0 &&
           s.index256 < list_entries && s.index16 >= 0 && s.index16 < list_entries &&
           std::memchr(s.path, 0, sizeof s.path) != nullptr;
}

void restore(const state_file_record& s) {
    display_state = s.display;
    const display_state_record& d = display_state;
    options.color256 = d.kind;
    picture_info.width = d.shown_w;
    picture_info.height = d.shown_h;
    banks.odd_bank = d.odd_bank;
    display.last_ax = d.bios_ax;
    banks.bank_count = d.mem_units;
    banks.bank_factor = uint8_t(64 / d.granularity);

    picture_info.colours = s.colours;
    // The palette entries the screen's picture uses: a picture drawn over it (/l) merges its
    // colours into these.
    used_colours = int16_t(std::min<uint16_t>(s.colours, palette_bytes / 3));
    display.text_bright = uint8_t(s.text_colour);
    display.text_dark = 0;
    options.index256 = s.index256;
    options.index16 = s.index16;
    display.chipset = s.chipset;
    banks.mem_units = s.banks;
    banks.vesa_win_a = s.vesa_win_a;
    banks.vesa_win_b = s.vesa_win_b;
    banks.ati_port = s.ati_port;
    copy_text(entry.state_path, sizeof entry.state_path, s.path);

    if (!options.x_margin_set) display_state.left = 0;
    if (!options.y_margin_set) display_state.top = 0;
    select_graphics_font(options.color256 && options.index256 == 0);
}

} // namespace

int16_t read_state() {
    uint16_t handle = open_file(state_file_name, 0);
    if (!handle) return failed(-1);
    read_dac();
    std::memcpy(saved_palette, working_palette, palette_bytes);
    options.keep_screen = 1;
    options.lock_res = 1;
    picture_info.load_palette = 1;
    display.frame_segment = screen_segment;
    display.font = {};
    int32_t n = read_file(handle, line_buffer, sizeof(state_file_record));
    if (n < int32_t(sizeof(state_file_record))) {
        close_file(handle);
        return failed(-3);
    }
    state_file_record s;
    std::memcpy(&s, line_buffer, sizeof s);
    if (!plausible(s)) {
        close_file(handle);
        return failed(-3);
    }
    restore(s);
    close_file(handle);
    display.graphics_active = 1;
    banks.last_bank = 99;
    return 3;
}

void write_state() {
    state_file_record s{};
    s.display = display_state;
    s.display.spare19 = 0;
    std::memset(s.display.spare34, 0, sizeof s.display.spare34);
    if (options.full_frame) {
        s.display.shown_w = s.display.screen_w;
        s.display.shown_h = s.display.rows_held = s.display.screen_h;
        s.display.left = s.display.top = 0;
    }
    s.colours = picture_info.colours;
    s.text_colour = display.text_bright;
    s.index256 = options.index256;
    s.index16 = options.index16;
    s.chipset = display.chipset;
    s.banks = banks.mem_units;
    s.vesa_win_a = banks.vesa_win_a;
    s.vesa_win_b = banks.vesa_win_b;
    s.ati_port = banks.ati_port;
    copy_text(s.path, sizeof s.path, entry.current_path);

    uint16_t handle = open_file(state_file_name, 1);
    if (!handle) return;
    std::memcpy(line_buffer, &s, sizeof s);
    int32_t n = write_file(handle, line_buffer, sizeof s);
    close_file(handle);
    if (n < int32_t(sizeof s)) delete_file(state_file_name);
}
