#include "viewing/view_commands.h"
#include "display/video_window.h"

#include "readers/gif.h"

#include "display/display_state.h"
#include "display/palette.h"
#include "display/picture_info.h"
#include "display/put_line.h"
#include "display/screen_palette.h"
#include "input/clicks.h"
#include "input/get_key.h"
#include "input/mouse.h"
#include "shell/dos_calls.h"
#include "shell/format.h"
#include "shell/keys.h"
#include "shell/menu_flags.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "shell/work.h"
#include "viewing/show_picture.h"
#include "writers/writers.h"

#include <algorithm>
#include <cstring>
#include <iterator>

char save_base[view_name_size];

namespace {

// A key as the loop tells keys apart: a plain character, or an extended key by its scan code.
constexpr int16_t extended_flag = 0x100;
constexpr int16_t ext(uint8_t scan) {
    return int16_t(extended_flag | scan);
}

constexpr int16_t result_nothing = 13; // no command gave a result
constexpr uint8_t all_but_list = work_all & ~work_file_list;
constexpr int16_t rotation_steps = 8; // vertical retraces per step of the palette rotation
constexpr int16_t page_step = 10;     // rows PgUp and PgDn scroll
constexpr uint16_t message_time = 1000;

// The help screen: one text per row from `box_row` down.
constexpr const char* help_texts[] = {
    "COMMANDS:",
    "1/2 = Normal/twice size (VGA=x only)",
    "? or / = this help screen",
    "a = Animate (rotate palette)",
    "b = Make B&W palette if 256 colors",
    "c = Make a Dr. Halo CUT file",
    "d = Make a Deluxe Paint II LBM file",
    "e = Expand RLE Targa file",
    "f = Overlay new file at x,y location",
    "g = Make a GIF file",
    "i = Make an interlaced GIF file",
    "m = Make a mirror image GIF file",
    "p = Make a Pictor/PC Paint file",
    "r = Make a ColoRIX/EGA Paint file",
    "s = Make a TIFF bitmap file (Humor me)",
    "t = Make a Targa 16 or 24 file",
    "u = Make an upside down GIF file",
    "v = Invert video if EGA",
    "w = Make a Windows 3.0 BMP file",
    "z = Make a ZSoft file",
    "< = Make a CCW rotated GIF file",
    "> = Make a CW rotated GIF file",
    "F1-F10 = Dec/Inc Red,Grn,Blu,Cont,Brt",
    "Alt f = Show filename",
    "Alt x = Delete the current file",
    "Alt F10 = Restore original palette",
};
constexpr int16_t help_rows = int16_t(std::size(help_texts));
constexpr int16_t help_columns = 38; // the longest help text
constexpr int16_t targa_help_row = 7;
// The rows shown in the modes of more than one byte per pixel (the Targa row only for Targa).
constexpr int16_t multi_byte_rows[] = {0, 2, 7, 14, 15, 18, 19, 23, 24};

// The writers without questions of their own, by their key.
struct writer_key {
    int16_t key;
    int16_t (*write)(char* name);
};
constexpr writer_key writers[] = {
    {'C', write_cut},  {'D', write_lbm},   {'P', write_pictor}, {'R', write_colorix},
    {'S', write_tiff}, {'T', write_targa}, {'W', write_bmp},    {'Z', write_pcx},
};

// The GIF writer's keys: interlace flag and row order.
struct gif_key {
    int16_t key;
    int16_t interlace;
    int16_t order;
};
constexpr gif_key gif_keys[] = {
    {'G', 0, order_plain},       {'I', 1, order_plain}, {'M', 0, order_mirror},
    {'U', 0, order_upside_down}, {'<', 0, order_ccw},   {'>', 0, order_cw},
};

// One run of the loop.
struct view_record {
    const char* path = nullptr;
    int16_t picture_width = 0;
    int16_t result = result_nothing;
    int16_t scroll = 0;
    int16_t scroll_limit = 0;
    bool ended = false; // a command ends the loop with `result`
    // Run between the images of a file: a showing here takes over the waiting reader's file,
    // buffers and tables, so that reader cannot go on afterwards.
    bool between_images = false;
    bool showed = false;
    char current_name[view_name_size] = {};
};

bool is_targa() {
    return format_index == format_targa;
}

// The next key: an extended key (0 and its scan code) as ext(scan).
int16_t read_command_key() {
    int16_t key = get_key(key_wait);
    if (key != 0) return key;
    return ext(uint8_t(get_key(key_wait)));
}

int16_t rows_above_screen(int16_t rows) {
    return int16_t(std::max(0, int(rows) - int(display_state.screen_h)));
}

// The part of the picture below the screen that scrolling can bring up.
int16_t scroll_limit_now() {
    return rows_above_screen(int16_t(display_state.rows_held));
}

void set_box_row(const view_record& v) {
    uint16_t h = display.char_height;
    box_row = h ? int16_t((v.scroll + h - 1) / h) : 0;
}

// The display start for the scroll position: in the 256-colour and hi-colour modes the CRT
// controller counts doublewords (and 8-byte units on the ATI boards and the ET3000), in the
// packed 16-colour modes 8-byte units, in the planar modes bytes of a plane.
void move_display_start(const view_record& v) {
    constexpr uint8_t ati_old = 3, ati_new = 4, ts3000 = 16;
    uint32_t address = uint32_t(v.scroll) * display_state.line_bytes;
    if (options.color256) {
        address /= 4;
        if (display.chipset == ati_old || display.chipset == ati_new || display.chipset == ts3000)
            address /= 2;
    } else if (display.packed16) {
        address /= 8;
    }
    set_display_start(address);
}

void scroll_to(view_record& v, int position) {
    v.scroll = int16_t(std::clamp(position, 0, int(v.scroll_limit)));
    move_display_start(v);
}

void before_showing(view_record& v) {
    reader_paused = 0;
    v.showed = true;
}

// The picture shown again: a negative result or 27 ends the loop.  The scroll limit follows
// the rows the new showing holds, so that scrolling never shows memory past the picture.
void show_again(view_record& v, int16_t how) {
    v.scroll = 0;
    before_showing(v);
    int16_t r = show_picture(v.path, how, 0);
    move_display_start(v); // the top of the picture again, also where the mode stayed
    v.result = r;
    if (r < 0 || r == key_esc) {
        v.ended = true;
        return;
    }
    v.scroll_limit = scroll_limit_now();
}

void normal_size(view_record& v) {
    if (!display.double_size) return;
    display.double_size = 0;
    show_again(v, show_screen);
}

void double_size(view_record& v) {
    if (display_state.screen_w / 2 < v.picture_width) {
        normal_size(v);
        return;
    }
    display.double_size = 1;
    show_again(v, show_screen);
}

// Tab: the view's resize toggle.  Switched on for a picture whose size differs from the
// screen's, the picture is shown again fitted to the screen; otherwise scaling is off.
void resize_toggle(view_record& v) {
    display.resize_toggle = !display.resize_toggle;
    uint16_t w = picture_info.width, h = picture_info.height;
    uint16_t sw = display_state.screen_w, sh = display_state.screen_h;
    bool fits = (w == sw && h <= sh) || (w < sw && h == sh);
    if (display.resize_toggle && !fits) {
        v.scroll_limit = 0;
        show_again(v, show_screen);
        return;
    }
    display.resize_toggle = 0;
    display.scaling = 0;
    v.scroll_limit = rows_above_screen(int16_t(std::min(h, display_state.row_limit)));
}

void grey_levels(view_record& v) {
    grey_palette();
    v.result = 0;
}

// "V": the EGA register values, or the first 16 colours of the palette, inverted.
void invert_video() {
    if (!display_state.dac) {
        for (int i = 0; i < 16; ++i)
            ega_registers[i] = uint8_t(63 - ega_registers[i]);
    } else {
        for (int i = 0; i < 48; ++i)
            working_palette[i] = uint8_t(255 - working_palette[i]);
    }
    picture_info.load_palette = 1;
    load_palette(working_palette);
}

void restore_palette() {
    if (options.color256)
        std::memcpy(working_palette, saved_palette, sizeof working_palette);
    else
        std::memcpy(ega_registers, saved_ega, sizeof ega_registers);
    load_palette(working_palette);
}

void show_file_name(const view_record& v) {
    int16_t box = open_box(box_row, 0, int16_t(box_row + 1), 40);
    if (!box) return;
    box_text(box_row, 0, v.current_name);
    wait_milliseconds(message_time);
    close_box(box);
}

void delete_shown_file(view_record& v) {
    int16_t box = open_box(box_row, 0, int16_t(box_row + 2), 35);
    if (!box) return;
    int16_t answer = ask_yes_no(box_row, 0, "Delete this file?  ");
    if ((answer & 0xFF) == 'Y' && delete_file(v.path)) {
        box_text(int16_t(box_row + 1), 0, "Deleted");
        wait_milliseconds(message_time);
        menu_flags.dir_changed = true;
        menu_flags.file_deleted = true;
        --menu_flags.file_count;
        v.result = 0;
    }
    close_box(int16_t(answer >> 8));
    close_box(box);
}

void expand_targa(view_record& v) {
    if (!is_targa() || !targa_expand.packed) return;
    targa_expand.request = 1;
    copy_text(targa_expand.name, sizeof targa_expand.name, save_base);
    show_again(v, show_screen);
    if (v.ended) return;
    targa_expand.request = 0;
    targa_expand.packed = 0;
    menu_flags.dir_changed = true;
}

void overlay(view_record& v) {
    int16_t r = 0;
    if (!overlay_picture(r)) return;
    v.showed = true;
    v.result = r;
    if (r < 0 || r == key_esc) v.ended = true;
}

// A picture that shows no pixel is saved by no writer.
int16_t refuse_empty(char* name) {
    refuse_save(result_size_conflict, name);
    return 0;
}

bool run_writer(view_record& v, int16_t key) {
    int16_t r = 0;
    bool empty = picture_area_empty();
    if (const writer_key* w = std::find_if(std::begin(writers), std::end(writers),
                                           [key](const writer_key& k) { return k.key == key; });
        w != std::end(writers)) {
        r = empty ? refuse_empty(save_base) : w->write(save_base);
    } else if (const gif_key* g = std::find_if(std::begin(gif_keys), std::end(gif_keys),
                                               [key](const gif_key& k) { return k.key == key; });
               g != std::end(gif_keys)) {
        r = empty ? refuse_empty(save_base) : write_gif(save_base, g->interlace, g->order);
    } else {
        return false;
    }
    v.result = r;
    menu_flags.dir_changed = true;
    return true;
}

bool help_row_shown(int16_t row) {
    if (pixel_bytes() == 1) return true;
    if (row == targa_help_row && !is_targa()) return false;
    return std::find(std::begin(multi_byte_rows), std::end(multi_byte_rows), row) !=
           std::end(multi_byte_rows);
}

void run_command(view_record& v, int16_t key);

// The help screen over the picture; a key other than Enter and ESC read while it shows is run
// as a command.
void help_screen(view_record& v) {
    int16_t box = open_box(box_row, 0, int16_t(box_row + help_rows), help_columns);
    if (!box) return;
    for (int16_t row = 0; row < help_rows; ++row)
        if (help_row_shown(row)) box_text(int16_t(box_row + row), 0, help_texts[row]);
    pointer_show();
    click_screen.view_help = 1;
    int16_t key = read_command_key();
    pointer_hide();
    close_box(box);
    click_screen.view_help = 0;
    if (key != key_enter && key != key_esc) run_command(v, key);
}

void scroll_key(view_record& v, int16_t key) {
    switch (key) {
    case ext(scan_up):
        if (v.scroll < v.scroll_limit) scroll_to(v, v.scroll + 1);
        break;
    case ext(scan_down):
        if (v.scroll > 0) scroll_to(v, v.scroll - 1);
        break;
    case ext(scan_pgup): scroll_to(v, v.scroll + page_step); break;
    case ext(scan_pgdn): scroll_to(v, v.scroll - page_step); break;
    }
}

void run_command(view_record& v, int16_t key) {
    pointer_hide(); // every command may draw
    if (run_writer(v, key)) return;
    if (key >= ext(scan_f1) && key <= ext(scan_f10)) {
        adjust_palette(uint8_t(key));
        return;
    }
    switch (key) {
    case '\t': resize_toggle(v); break;
    case '+': show_again(v, show_next); break;
    case '-': show_again(v, show_previous); break;
    case '1': normal_size(v); break;
    case '2': double_size(v); break;
    case '/':
    case '?': help_screen(v); break;
    case 'A':
        if (animate_palette(0, rotation_steps) == 10) {
            v.result = 10;
            v.ended = true;
        }
        break;
    case 'B': grey_levels(v); break;
    case 'E': expand_targa(v); break;
    case 'F': overlay(v); break;
    case 'V': invert_video(); break;
    case ext(scan_up):
    case ext(scan_down):
    case ext(scan_pgup):
    case ext(scan_pgdn): scroll_key(v, key); break;
    case ext(scan_alt_f): show_file_name(v); break;
    case ext(scan_alt_x): delete_shown_file(v); break;
    case ext(scan_alt_f10): restore_palette(); break;
    }
}

// The name without its directory under /d (the files go to the current directory); the base
// name also without an extension of at most three characters.
void name_the_output(view_record& v) {
    const char* name = v.path;
    if (options.default_dir) {
        if (const char* colon = std::strrchr(name, ':')) name = colon + 1;
        if (const char* slash = std::strrchr(name, '\\')) name = slash + 1;
    }
    copy_text(save_base, sizeof save_base, name);
    copy_text(v.current_name, sizeof v.current_name, name);
    if (char* dot = std::strrchr(save_base, '.'); dot && std::strlen(dot + 1) <= 3) *dot = 0;
}

int16_t end_loop(view_record& v) {
    close_all_boxes();
    planar_state(0);
    // 13 lets a waiting reader go on with its next image; after a showing it cannot.
    if (v.between_images && v.showed && v.result == result_nothing) return 0;
    return v.result;
}

} // namespace

int16_t view_commands(const char* path, int16_t picture_width) {
    view_record v;
    v.path = path;
    v.picture_width = picture_width;
    v.between_images = reader_paused != 0;
    std::memcpy(saved_palette, working_palette, sizeof saved_palette);
    v.scroll_limit = scroll_limit_now();
    name_the_output(v);
    if (options.slide_show) return 2;

    box_row = 0;
    pointer_show();
    int16_t key = read_command_key();
    while (key != key_enter) {
        if (key == key_esc) return key_esc;
        if (open_boxes) close_all_boxes();
        set_box_row(v);
        run_command(v, key);
        if (v.ended) return end_loop(v);
        release_work(all_but_list);
        if (v.result == key_esc) v.result = 0;
        if (key == ext(scan_alt_enter)) return 28;
        pointer_show();
        key = read_command_key();
    }
    return end_loop(v);
}

void hook_view_commands() {
    view_between_images = view_commands;
}

void reset_view_commands() {
    hook_view_commands();
    std::memset(save_base, 0, sizeof save_base);
    reset_targa_expand();
}
