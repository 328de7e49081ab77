// The screens of the file menu: the menu itself (settings row, resolution row, the list page,
// the message row and the two status lines), the help screen, the mode list and the GIF
// comment pages.
#include "display/adapter.h"
#include "display/display_state.h"
#include "display/mode_table.h"
#include "input/clicks.h"
#include "input/get_key.h"
#include "input/mouse.h"
#include "menu/menu.h"
#include "menu/usage.h"
#include "platform/machine.h"
#include "readers/gif.h"
#include "shell/messages.h"
#include "shell/options.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Draws the full text screens of the menu from the shared settings, the mode lists and the file
// list. draw_menu fills the screen from the top down between begin_screen, which clears it, and
// end_screen, which puts the bar on the finished page. The help, mode and comment screens take
// over the whole display and wait for a key, so the menu has to be drawn again after them. All of
// them place text by fixed rows and columns, so two items meant for one row must keep to their own
// columns.
constexpr uint8_t resolution_row = 1;
constexpr uint8_t resolution_step = 10;
constexpr uint8_t comment_rows = 24;
constexpr uint8_t comment_attribute = 0x07;

const char* const status_line1 =
    "SPACE=Tag/UnTag ENTER=Show ESC=Quit F1=Help F2=Slides F3=Info F4=EGA/VGA  <-  ->";
const char* const status_line2 =
    "F5/F6=+/-Res F7=Lock/Auto/Norm F8=Wait F9=Path AltF9=DIRS F10=ShowPath PgUp PgDn";

const char* const help_lines[] = {
    "Handles up to 2000 files using mouse or keyboard.",
    "Cursor moved with arrow keys, PgUp, PgDn, or first letter of filename.",
    "Single files are Tagged/Untagged with Spacebar or right mouse button.",
    "Alt_T tags all files, and Alt_U untags all files in the menu.",
    "Alt_C copy file(s). Alt_M move file(s).",
    "Alt_D prompts for a new slideshow delay (seconds). Alt_Z toggles name display.",
    "Alt_R prompts for new filename to rename the file at the cursor; uses old ext.",
    "Alt_X prompts if you want to delete the file at the cursor; ESC or N aborts.",
    "Enter shows tagged files individually in the order they were tagged, or the",
    "   file at the cursor if no files are tagged. Left mouse button same as Enter",
    "   right mouse button same as ESC. Left mouse button shows file clicked on.",
    "Alt_Enter shows previous file if viewing marked file with Enter",
    "F1 gives this help screen.  F2 does a slideshow of the tagged files.",
    "F3 gives info about the file at the cursor.     F4 is 16/256 color mode toggle.",
    "F5/F6 decrease/increase resolution for normal and locked modes.",
    "F7 selects between Normal, Locked, and Auto resolution modes.",
    "Alt_F6 shows all modes. Alt_F7 sets hi-color mode.",
    "F8 toggles Wait, which waits for a keypress between images in multi-image GIFs.",
    "F9 prompts for a new path/ filespec for files.  Alt_F9 gives directory tree.",
    "F10 momentarily shows the current directory.",
    "Enter ZELK /? from the DOS command line for ZELK modes and command line help.",
    "For commands while viewing, press / or ? while picture is on the screen.",
    "Configuring ZELK: 'config' or 'czelk configfile[.ext]' where default ext is CFG",
    "",
};

// The memory figure counts 64K units: a video_mem of 16 prints as 1024K. The description is read
// for at most description_size - 1 characters, so it need not end in a NUL within that length.
void draw_settings_row() {
    char first[100];
    std::snprintf(first, sizeof first, "%uK %.*s %s", unsigned(uint8_t(mode_block.video_mem)) * 64,
                  int(description_size - 1), mode_block.description,
                  options.color256 ? "256 Color" : "16 Color");
    put_text(0, 0, info_colour(), first);
    if (options.resize) put_text(0, 63, info_colour(), "RESIZE");
    if (options.lock_res) put_text(0, 70, info_colour(), "LOCK");
    // LOCK and AUTO share column 70; with both options set, AUTO is drawn over LOCK, which it
    // covers exactly.
    if (options.auto_res) put_text(0, 70, info_colour(), "AUTO");
    if (options.wait_images) put_text(0, 75, info_colour(), "WAIT");
    char title[spec_size + 8];
    join_strings(title, {menu_spec.pattern, " FILES"});
    int length = int(std::strlen(title));
    // The title is centred on column 40 but keeps two columns clear of the text before it. "*.*
    // FILES" has 9 characters and starts at 36; after a first text of 40 characters it starts at
    // 42 instead.
    int column = std::max(40 - length / 2, int(std::strlen(first)) + 2);
    if (column < 80) {
        // Cuts the title at the right edge, so that it cannot run on into the resolution row.
        title[std::min(length, 80 - column)] = 0;
        put_text(0, uint8_t(column), menu_colour(), title);
    }
}

// The resolutions of the current list; the selected one becomes the screen size the pointer and
// the mode choice work with.
void draw_resolution_row() {
    const mode_entry* list = options.color256 ? mode_block.modes256 : mode_block.modes16;
    int16_t selected = options.color256 ? options.index256 : options.index16;
    for (size_t k = 0; k < mode_list_slots; ++k) {
        // An empty slot is skipped but keeps its place: the column comes from the slot number, so
        // slot 3 stands at column 30 whatever precedes it.
        if (list[k].width == 0) continue;
        char text[16];
        std::snprintf(text, sizeof text, "%ux%u", list[k].width, list[k].height);
        bool chosen = int16_t(k) == selected;
        put_text(resolution_row, uint8_t(k * resolution_step),
                 chosen ? selected_colour() : resolution_colour(), text);
        if (chosen) {
            // When the selected index names an empty slot this is not reached, and the screen size
            // stays as it was.
            display_state.screen_w = list[k].width;
            display_state.screen_h = list[k].height;
        }
    }
}

} // namespace

void draw_menu() {
    pc::set_screen_title(menu_spec.directory); // the window names the folder listed
    begin_screen();
    draw_settings_row();
    draw_resolution_row();
    draw_page(file_list);
    put_text(23, 0, menu_colour(), status_line1);
    put_text(24, 0, menu_colour(), status_line2);
    end_screen(file_list, "");
}

// Returns the first key code unchanged. For an extended key that is 0 with the scan code still
// waiting, and the caller has to read it.
int16_t help_screen() {
    pointer_hide();
    show_usage(help_lines, 0);
    // The prompt goes to the empty row under the title, where it leaves the last help line whole.
    put_text(24, 0, menu_colour(),
             "                                                                                ");
    // Index 22 is the last help line with text. A line added to or taken from the table moves it,
    // and this number must follow.
    put_text(24, 0, menu_colour(), help_lines[22]);
    put_text(0, 2, menu_colour(), "ZELK ver 1.0");
    put_text(1, 22, menu_colour(), "Press any key to return");
    // The flag is up just for the wait, so that the screens drawn afterwards do not inherit it.
    click_screen.menu_help = 1;
    pointer_show();
    int16_t key = get_key(key_wait);
    click_screen.menu_help = 0;
    return key;
}

void list_modes() {
    pointer_hide();
    // The mask keeps the background bits and makes the foreground 0.
    clear_text(uint8_t(menu_colour() & 0x70));
    const mode_entry* lists[3] = {mode_block.modes16, mode_block.modes256, mode_block.modes_hi};
    const char* names[3] = {"16 ", "256 ", "hi-"};
    for (uint8_t k = 0; k < 3; ++k) {
        char line[24];
        join_strings(line, {"The following ", names[k]});
        char heading[64];
        join_strings(heading, {line, "color modes are in effect:"});
        // Each list takes three rows: headings on 0, 3 and 6, modes on 1, 4 and 7, and a blank row
        // between.
        put_text(uint8_t(3 * k), 0, menu_colour(), heading);
        char modes[200] = {};
        // Unlike the resolution row, this stops at the first empty slot, so modes behind a gap are
        // not listed.
        for (size_t i = 0; i < mode_list_slots && lists[k][i].width; ++i) {
            const mode_entry& m = lists[k][i];
            const char* separator = "   ";
            if (k == 2) separator = m.kind == 2 ? "x32K  " : m.kind == 3 ? "x64K  " : "x16.7M  ";
            char one[24];
            std::snprintf(one, sizeof one, "%ux%u%s", m.width, m.height, separator);
            append_text(modes, sizeof modes, one);
        }
        // One screen row is the limit. An entry such as "640x480x16.7M  " takes 15 characters, so
        // five fit and a sixth is cut.
        modes[80] = 0;
        put_text(uint8_t(3 * k + 1), 0, menu_colour(), modes);
    }
    click_screen.menu_help = 1;
    pointer_show();
    // Takes both halves of an extended key, so no scan code is left over to be read as a menu
    // command.
    read_answer_key();
    click_screen.menu_help = 0;
}

void show_comments() {
    pointer_hide();
    clear_text(0);
    const char* at = gif_comment;
    const char* end = gif_comment + gif_comment_length;
    uint8_t row = 0;
    while (at < end) {
        const char* stop = std::find(at, end, '\r');
        char line[81];
        // A line beyond 80 characters is cut and its rest dropped, not wrapped.
        size_t n = std::min<size_t>(size_t(stop - at), 80);
        std::memcpy(line, at, n);
        line[n] = 0;
        put_text(row++, 0, comment_attribute, line);
        // The minimum keeps `at` from passing `end`. In "A\r\nB" the CR is at 1 and reading goes
        // on at 3; without a further CR, stop equals end, 0 is added and the loop finishes.
        at = stop + std::min<ptrdiff_t>(2, end - stop); // the character after the CR is skipped
        // The prompt goes right below the last line written: on row 24 after a full page, higher
        // up after a short last one.
        if (row == comment_rows || at >= end) {
            put_text(row, 28, comment_attribute, "Press Enter to continue");
            pointer_show();
            read_answer_key();
            pointer_hide();
            clear_text(0);
            row = 0;
        }
    }
    pointer_show();
}
