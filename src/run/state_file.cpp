#include "run/state_file.h"

#include "display/adapter.h"
#include "display/mode_table.h"
#include "display/picture_info.h"
#include "display/placement.h"
#include "display/put_line.h"
#include "display/screen_palette.h"
#include "platform/memory.h"
#include "shell/dos_calls.h"
#include "shell/entry.h"
#include "shell/line_buffer.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "shell/paths.h"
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

// The mode on the screen as the entry of its list (16, 256 or hi-colour), and in the 16- and
// 256-colour lists that entry selected: a picture the view shows again is placed for the
// screen's mode, "+" and "-" step from it.  (The selected entry the file records is the one for
// pictures too large for the first mode, which a smaller picture was not shown in.)  A mode the
// table does not hold leaves the recorded selection, which a picture shown again is shown in.
void select_screen_mode(const display_state_record& d) {
    const mode_entry* list = d.kind == 0   ? mode_block.modes16
                             : d.kind == 1 ? mode_block.modes256
                                           : mode_block.modes_hi;
    display.entry = &selected_mode();
    for (int16_t i = 0; i < int16_t(mode_list_slots); ++i) {
        const mode_entry& e = list[i];
        if (e.kind != d.kind || e.bios_ax != d.bios_ax || e.bios_bx != d.bios_bx ||
            e.width != d.screen_w || e.height != d.screen_h)
            continue;
        display.entry = &e;
        if (d.kind == 0) options.index16 = i;
        if (d.kind == 1) options.index256 = i;
        return;
    }
}

void restore(const state_file_record& s) {
    // The record as it stands, its margins too: they place the picture on the screen, which the
    // view's saves and the grey palette's redraw read back (a picture drawn over it with /l is
    // placed anew).
    display_state = s.display;
    const display_state_record& d = display_state;
    options.color256 = d.kind;
    picture_info.width = d.shown_w;
    picture_info.height = d.shown_h;
    banks.odd_bank = d.odd_bank;
    display.last_ax = d.bios_ax;
    banks.bank_count = d.mem_units;
    banks.bank_factor = uint8_t(64 / d.granularity);
    // What a showing leaves beside the record, derived from the mode the record describes as
    // the mode's choice and its setting derive it: the pixel layout, and that the palette
    // functions apply to modes of one byte a pixel.
    display.last_bx = d.bios_bx;
    display.auto16 = display.planar16 = 0;
    display.packed16 = d.kind == 0 && d.planes == 1;
    display.linear_layout = options.color256 || display.packed16;
    display.palette_applicable = d.bytes_pp == 1;

    picture_info.colours = s.colours;
    // The palette entries the screen's picture uses: a picture drawn over it (/l) merges its
    // colours into these.
    used_colours = int16_t(std::min<uint16_t>(s.colours, palette_bytes / 3));
    display.text_bright = uint8_t(s.text_colour);
    // The dark text colour and the pointer's colours: the extremes of the picture's colours,
    // as its showing found them in its palette, here in the palette read back.
    find_extremes(working_palette);
    display.text_dark = display.palette_applicable ? darkest_index : 0;
    options.index256 = s.index256;
    options.index16 = s.index16;
    select_screen_mode(d);
    display.chipset = s.chipset;
    banks.mem_units = s.banks;
    banks.vesa_win_a = s.vesa_win_a;
    banks.vesa_win_b = s.vesa_win_b;
    banks.ati_port = s.ati_port;
    copy_text(entry.state_path, sizeof entry.state_path, s.path);
    // The directory the view's saves name their files in, as for the picture given by name.
    set_picture_dir(split_path(entry.state_path).directory);

    // The font of the mode on the screen, as its setting chose it (the selected entry need not
    // be the mode a small picture was shown in).
    select_graphics_font(options.color256 && d.bios_ax == bios_mode_13h);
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
    // A short write must not leave half a state: deleting the name before the close calls the
    // new file off, and an old state file stays as it was.
    if (write_file(handle, line_buffer, sizeof s) < int32_t(sizeof s)) delete_file(state_file_name);
    close_file(handle);
}
