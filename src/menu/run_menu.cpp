// The file menu's run mode: the key loop and the commands that show, tag and list files and
// change the settings.
#include "display/display_state.h"
#include "display/mode_table.h"
#include "display/picture_info.h"
#include "display/placement.h"
#include "display/screen_messages.h"
#include "input/get_key.h"
#include "input/mouse.h"
#include "menu/menu.h"
#include "platform/memory.h"
#include "readers/gif.h"
#include "shell/dos_calls.h"
#include "shell/entry.h"
#include "shell/keys.h"
#include "shell/line_buffer.h"
#include "shell/menu_flags.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "shell/paths.h"
#include "shell/work.h"
#include "slides/slides.h"
#include "viewing/show_picture.h"
#include "viewing/view_commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Runs the menu as a loop: build the list if asked, draw the screen if asked, take a key, carry it
// out. A command answers with a `next` value that tells the loop how much has to be renewed. What
// must outlast a command, such as a pending key, a picture's failure or a message still on the
// screen, is kept in the shared `run`. Viewing commands report back through menu_flags, which is
// set up before a picture is shown and examined after it.
constexpr char bell = 7;
constexpr int16_t key_ctrl_enter = 10;
constexpr int16_t result_stop = 27;
constexpr int16_t result_previous = 28;
constexpr uint16_t path_room = 96;
constexpr uint8_t message_keep = 64; // the message row's columns before "Memory="

// How a command ends.
enum class next { key, redraw, rebuild, rebuild_reset, leave };

struct menu_run {
    int16_t result = 0;
    int16_t carried_key = -1; // a key read by a sub-screen, to be carried out next
    int16_t error = 0;        // a picture's failure, shown once the menu is back
    char error_name[path_room] = {};
    bool message_up = false;
    bool pictures_shown = false; // a picture was on the screen: look for comments
};

menu_run run;

// The text on the message row before "Memory=", without its trailing blanks.
void read_message_row(char* out) {
    // No copy of a message is kept, so it is read back from video memory. n ends one past the last
    // character that is not a blank; `out` needs message_keep + 1 bytes.
    uint8_t n = 0;
    for (uint8_t c = 0; c < message_keep; ++c) {
        out[c] = char(pc::peek8(pc::linear(0xB800, uint16_t(message_row * 160 + c * 2))));
        if (out[c] != ' ') n = uint8_t(c + 1);
    }
    out[n] = 0;
}

void message(const char* text) {
    menu_message(text);
    // Tells the loop to clear the row before the next key is carried out.
    run.message_up = true;
}

// A folder with more matches than the list holds: how many are not listed.
void say_left_out(uint32_t count) {
    char text[message_keep + 1];
    std::snprintf(text, sizeof text, "%lu more file%s not listed: the list holds %u",
                  static_cast<unsigned long>(count), count == 1 ? "" : "s", unsigned(list_limit));
    message(text);
}

// A picture's failure while the menu's text screen stays up: on the message row.
void text_error(int16_t code, const char* path) {
    char text[message_size];
    message(error_message(code, path, text));
}

// The graphics pointer starts in the middle of the selected resolution.
void centre_pointer() {
    // For a 640x480 mode the pointer starts at 320, 240.
    pointer_hide();
    const mode_entry& m = selected_mode();
    mouse.graphics_x = uint16_t(m.width / 2);
    mouse.graphics_y = uint16_t(m.height / 2);
}

// Shows one file and runs the viewing commands on it: 27 to stop, 28 for the previous file,
// -1 after a failure that left the text screen up (its code kept in run.error).
int16_t show_one(const char* path) {
    // Cleared first, so that a flag found set afterwards belongs to this file.
    menu_flags.file_deleted = false;
    int16_t result = show_picture(path, show_screen, 0);
    run.pictures_shown = true;
    if (options.beep) dos_put_char(bell);
    if (result < 0) {
        // With the text screen still up the failure is left to the caller. In graphics it is shown
        // over the picture screen, and the viewing commands still run with the negative result.
        if (!display.graphics_active) {
            run.error = result;
            copy_text(run.error_name, sizeof run.error_name, path);
            return -1;
        }
        show_error(result, path);
    }
    if (result != result_stop && display.graphics_active) result = view_commands(path, result);
    return result;
}

next show_at_cursor() {
    char path[path_room];
    if (!entry_path(file_list.cursor, path, sizeof path)) return next::key;
    // The colour list and resolutions selected in the menu are put back afterwards, so a change
    // made while viewing this one file does not outlast it.
    int16_t color256 = options.color256, index16 = options.index16, index256 = options.index256;
    centre_pointer();
    menu_flags.dir_changed = false;
    menu_flags.file_count = int16_t(file_list.count);
    show_one(path);
    options.color256 = color256;
    options.index16 = index16;
    options.index256 = index256;
    return menu_flags.dir_changed ? next::rebuild : next::redraw;
}

// The tagged files in tagging order, round and round until ESC; Alt_Enter steps back.
next show_tagged() {
    centre_pointer();
    menu_flags.dir_changed = false;
    menu_flags.file_count = int16_t(file_list.count);
    int16_t position = -1, last = 0;
    // Both counts are tested before each picture, because files can be deleted while they are
    // viewed.
    while (tag_list.count > 0 && menu_flags.file_count > 0) {
        int16_t count = int16_t(tag_list.count);
        // Starts at -1, so the first step gives 0. With three tags, position 2 is followed by 0,
        // and a step back from 0 leads to 2.
        position = int16_t(last == result_previous ? position - 1 : position + 1);
        if (position >= count) position = 0;
        if (position < 0) position = int16_t(count - 1);
        // Drops the comments of the picture before, so that those offered in the end come from the
        // last one shown.
        release_work(work_gif_comment);
        char path[path_room];
        // Uses the name kept with the tag, not its list position. A directory of 79 characters, a
        // name of 12 and the NUL make 92, which fits path_room.
        join_strings(path, {menu_spec.directory, tag_list.name[position]});
        int16_t result = show_one(path);
        if (result == -1) {
            // The text screen shows the message; the next key goes on, ESC ends the round.
            text_error(run.error, run.error_name);
            run.error = 0;
            if (read_answer_key() == key_esc) break;
            clear_message();
            // Zero makes the next step go forward, even if the user had been stepping back.
            last = 0;
            continue;
        }
        if (menu_flags.file_deleted) {
            drop_tag(position);
            // Going forward, the step of one then lands on the same position again, which the next
            // tag takes once the dropped one is gone.
            --position;
            menu_flags.file_deleted = false;
        }
        if (result == result_stop) break;
        last = result;
    }
    return menu_flags.dir_changed ? next::rebuild : next::redraw;
}

next slides_of_tags() {
    if (tag_list.count == 0) {
        message("No files marked for slides");
        return next::key;
    }
    message("Setting up for slides; please wait");
    // The byte count is cut to 16 bits. With the full 500 tags slide_entry may be at most 131
    // bytes; growing it further, or raising tag_limit, would allocate too little.
    auto* table =
        static_cast<slide_entry*>(get_memory(uint16_t(tag_list.count * sizeof(slide_entry))));
    if (!table) return next::key;
    std::memset(table, 0, tag_list.count * sizeof(slide_entry));
    for (uint16_t t = 0; t < tag_list.count; ++t) {
        copy_text(table[t].name, sizeof table[t].name, tag_list.name[t]);
        table[t].delay = options.slide_delay;
    }
    copy_text(slide_dir, slide_dir_size, menu_spec.directory);
    // The show may change the automatic choice of resolution, so the setting is saved here and put
    // back after it.
    int16_t auto_res = options.auto_res;
    options.slide_show = 1;
    centre_pointer();
    play_slides(table, tag_list.count);
    free_memory(table);
    options.slide_show = 0;
    // Left set, these would carry an abort or a pause over into the next show.
    slide_abort = slide_pause = 0;
    options.auto_res = auto_res;
    run.pictures_shown = true;
    return next::redraw;
}

} // namespace

void picture_info_line(char* text, size_t size) {
    // A colour count of 0 leaves the colours out of the text altogether.
    if (picture_info.colours)
        std::snprintf(text, size, "Pic = %ux%ux%u colors %s", picture_info.width,
                      picture_info.height, picture_info.colours, picture_info.info_text);
    else
        std::snprintf(text, size, "Pic = %ux%u %s", picture_info.width, picture_info.height,
                      picture_info.info_text);
    if (picture_info.macbinary) append_text(text, size, " and a MAC header");
    // Keeps the line within one screen row; a smaller buffer is already bounded by its size.
    if (size > 79) text[79] = 0;
}

namespace {

void information() {
    char path[path_room];
    if (!entry_path(file_list.cursor, path, sizeof path)) return;
    int16_t result = show_picture(path, show_info, 0);
    // The text screen stays up here, so a failure goes straight to the message row and needs no
    // detour through run.error.
    if (result < 0) {
        text_error(result, path);
        return;
    }
    char text[160];
    picture_info_line(text, sizeof text);
    message(text);
}

// Space or a right click: the bar stays where it is.
void tag_entry(uint16_t index, bool from_keyboard) {
    toggle_tag(index);
    bool bar_here = file_list.bar_shown && file_list.previous == index;
    if (bar_here) toggle_bar(file_list, index);
    // The tag shows in the line's colour, so the page is repainted. That wipes the bar, and
    // clearing bar_shown lets show_bar draw it again at the cursor.
    draw_page(file_list);
    file_list.bar_shown = false;
    show_bar(file_list);
    // Going on to the next line lets repeated presses of Space tag a run of files; a mouse click
    // leaves the bar in place.
    if (from_keyboard && file_list.cursor < file_list.last) move_cursor(file_list, 1);
}

void tag_all() {
    // The tags must be empty first, since toggling a tagged entry would untag it. The first 500
    // entries are tagged; a list can hold more.
    clear_tags();
    for (uint16_t i = 0; i < file_list.count && i < tag_limit; ++i)
        toggle_tag(i);
}

void first_letter(int16_t key) {
    if (file_list.count == 0) return;
    auto starts = [key](uint16_t i) { return entry_at(file_list, i).text[0] == char(key); };
    uint16_t c = file_list.cursor;
    int32_t target = -1;
    // Goes one line on only if this entry and the next both start with the letter, else to the
    // first that does. In A1, B1, B2, C1 the key B leads from B1 to B2 and from there back to B1.
    // Stepping through all the files of a letter relies on their standing together.
    if (c < file_list.last && starts(c) && starts(uint16_t(c + 1))) {
        target = c + 1;
    } else {
        for (uint16_t i = 0; i < file_list.count; ++i)
            if (starts(i)) {
                target = i;
                break;
            }
    }
    if (target >= 0) move_cursor(file_list, int16_t(target - int32_t(file_list.previous)));
}

bool is_number(const char* text) {
    // An empty text is no number, and a sign is refused as well, so slide_delay turns both into 0.
    if (!*text) return false;
    for (; *text; ++text)
        if (*text < '0' || *text > '9') return false;
    return true;
}

next path_change() {
    char answer[46];
    if (menu_prompt("New path? ", answer, 45) != 0) {
        clear_message();
        return next::key;
    }
    path_parts parts = split_path(answer);
    char directory[directory_size];
    char pattern[spec_size];
    copy_text(directory, sizeof directory, parts.directory);
    copy_text(pattern, sizeof pattern, parts.pattern);
    if (std::strcmp(pattern, "*") == 0) copy_text(pattern, sizeof pattern, "*.*");
    if (!std::strchr(pattern, '.') && !std::strchr(pattern, '*')) {
        append_text(directory, sizeof directory, pattern);
        append_text(directory, sizeof directory, "\\");
        copy_text(pattern, sizeof pattern, "*.*");
    }
    if (!set_spec(directory, pattern)) {
        message("Filespec too long");
        return next::key;
    }
    // The tags belong to the old directory. They go only once the new specification is accepted,
    // so a refused one costs nothing.
    clear_tags();
    return next::rebuild_reset;
}

next margins() {
    char left[4], top[4];
    // Both answers are read before either is used, so ESC at the second prompt leaves both margins
    // unchanged.
    if (menu_prompt("New left margin (a=auto)? ", left, 3) != 0 ||
        menu_prompt("New top margin (a=auto)? ", top, 3) != 0) {
        clear_message();
        return next::key;
    }
    auto set = [](const char* answer, int16_t& margin, int16_t& given) {
        bool letter =
            (answer[0] >= 'A' && answer[0] <= 'Z') || (answer[0] >= 'a' && answer[0] <= 'z');
        // Any leading letter selects the automatic margin and keeps the old number unused. An
        // empty answer counts as given and sets the margin to 0.
        given = !letter;
        if (!letter) margin = int16_t(std::atoi(answer));
    };
    set(left, options.x_margin, options.x_margin_set);
    set(top, options.y_margin, options.y_margin_set);
    clear_message();
    return next::key;
}

void slide_delay() {
    char answer[4];
    if (menu_prompt("New slide delay? ", answer, 3) != 0) {
        clear_message();
        return;
    }
    options.slide_delay = int16_t(is_number(answer) ? std::atoi(answer) : 0);
    clear_message();
}

void hicolour_choice() {
    // Asks again until a digit from 0 to 4 is pressed; ESC does not get out of this question.
    for (;;) {
        message("Hi-Color Mode (0=Auto, 1=256, 2=32K, 3=64K, 4=24 bit)? ");
        int16_t key = read_answer_key();
        if (key >= '0' && key <= '4') {
            options.hicolor = int16_t(key - '0');
            break;
        }
    }
    clear_message();
}

// Writes the tagged files into a slide script that plays them back.
next slide_script();

// The extended keys.
next extended_key(uint8_t scan) {
    // Guards the commands that need a file at the cursor; the others also work on an empty list.
    bool have = file_list.count > 0;
    switch (scan) {
    case scan_up: move_cursor(file_list, -1); return next::key;
    case scan_down: move_cursor(file_list, 1); return next::key;
    // 20 lines are one column of the page and 80 are the whole page; move_cursor stops at the ends
    // of the list.
    case scan_left: move_cursor(file_list, -20); return next::key;
    case scan_right: move_cursor(file_list, 20); return next::key;
    case scan_pgup: move_cursor(file_list, -80); return next::key;
    case scan_pgdn: move_cursor(file_list, 80); return next::key;
    case scan_f1: {
        int16_t key = help_screen();
        // An extended key is folded into one number, 100h plus its scan code, the form menu_key
        // expects. Enter and ESC merely close the help; another key is carried out after the
        // redraw, so F3 pressed on the help screen gives the information line.
        if (key == 0) key = int16_t(0x100 | get_key(key_wait));
        if (key != key_enter && key != key_esc) run.carried_key = key;
        return next::redraw;
    }
    case scan_f2: return slides_of_tags();
    case scan_f3:
        if (have) information();
        return next::key;
    case scan_f4: select_colour_list(); return next::redraw;
    case scan_f5: select_lower_mode(); return next::redraw;
    case scan_f6: select_higher_mode(); return next::redraw;
    case scan_f7: select_choice_rule(); return next::redraw;
    case scan_f8: options.wait_images = !options.wait_images; return next::redraw;
    case scan_f9: return path_change();
    case scan_f10: message(menu_spec.spec); return next::key;
    case scan_alt_f6: list_modes(); return next::redraw;
    case scan_alt_f7: hicolour_choice(); return next::key;
    case scan_alt_f9: {
        int16_t result = dir_tree();
        if (result < 0) {
            run.result = result;
            return next::leave;
        }
        // The tree leaves its choice in menu_spec.directory, so set_spec gets a field of the very
        // record it rewrites and must cope with that. Unless the tree failed, tags are cleared and
        // the pattern returns to *.*, whether or not another directory was chosen.
        if (!set_spec(menu_spec.directory, "*.*")) message("Filespec too long");
        clear_tags();
        return next::rebuild_reset;
    }
    case scan_alt_c:
    case scan_alt_m: {
        if (!have) return next::key;
        bool move = scan == scan_alt_m;
        char destination[80];
        if (menu_prompt(move ? "Move file(s) to path: " : "Copy file(s) to path: ", destination,
                        79) != 0) {
            clear_message();
            return next::key;
        }
        // copy_files leaves its own text on the message row; the flag has it cleared at the next
        // key.
        run.message_up = true;
        int16_t result = copy_files(destination, move);
        // Only an accepted move takes files out of this directory; after a copy or a refusal the
        // list stays as it is.
        return move && result == 0 ? next::rebuild_reset : next::key;
    }
    case scan_alt_d: slide_delay(); return next::key;
    case scan_alt_g: options.resize = !options.resize; return next::redraw;
    case scan_alt_l: return margins();
    case scan_alt_r:
        if (!have) return next::key;
        rename_entry();
        // With the flag set the loop saves the closing message across the rebuild. The cursor
        // keeps its place, unlike after a deletion.
        run.message_up = true;
        return next::rebuild;
    case scan_alt_s: return have ? slide_script() : next::key;
    case scan_alt_t:
        if (!have) return next::key;
        tag_all();
        file_list.cursor = 0;
        move_cursor(file_list, int16_t(-int32_t(file_list.previous)));
        draw_page(file_list);
        file_list.bar_shown = false;
        show_bar(file_list);
        return next::key;
    case scan_alt_u:
        clear_tags();
        draw_page(file_list);
        file_list.bar_shown = false;
        show_bar(file_list);
        return next::key;
    case scan_alt_x:
        if (!have) return next::key;
        delete_entries();
        run.message_up = true;
        return next::rebuild_reset;
    case scan_alt_z:
        options.hide_name = !options.hide_name;
        message(options.hide_name ? "Name display now off" : "Name display now on");
        return next::key;
    default: return next::key;
    }
}

next menu_key(int16_t key) {
    // This test has to come before the one for 100h, because that bit also occurs among the codes
    // of clicked lines.
    if (key >= key_list_entry) {
        uint16_t index = uint16_t(key - key_list_entry);
        if (index > file_list.last || file_list.count == 0) return next::key;
        if (mouse.buttons & 2) {
            tag_entry(index, false);
            return next::key;
        }
        // A left click moves the bar to the line and then counts as Enter, so with tags set it
        // starts the tagged files.
        move_cursor(file_list, int16_t(int32_t(index) - int32_t(file_list.previous)));
        key = key_enter;
    }
    if (key & 0x100) return extended_key(uint8_t(key));
    switch (key) {
    case key_esc: return next::leave;
    case key_enter:
    case key_ctrl_enter:
        // Enter on an empty list ends the menu. Ctrl-Enter shows the file at the cursor even when
        // there are tags.
        if (file_list.count == 0) return next::leave;
        if (key == key_ctrl_enter || tag_list.count == 0) return show_at_cursor();
        return show_tagged();
    case key_space:
        // A space that comes from the mouse does not move the bar on.
        if (file_list.count) tag_entry(file_list.cursor, !mouse_event);
        return next::key;
    case key_setting_changed: apply_mode(selected_mode()); return next::redraw;
    case key_no_command: return next::key;
    default:
        if (key > ' ' && key < 0x7F) first_letter(key);
        return next::key;
    }
}

// After a picture: the comments it left, if the user wants them.
void offer_comments() {
    if (!gif_comment) return;
    message("Want to see comments?");
    int16_t key = get_key(key_wait);
    if (key == 0) key = int16_t(0x100 | get_key(key_wait));
    clear_message();
    if (key == 'Y') {
        show_comments();
        // The comments are released after they have been shown, and the menu is drawn anew because
        // the comment pages leave a cleared screen.
        release_work(work_gif_comment);
        draw_menu();
        return;
    }
    release_work(work_gif_comment);
    // Neither yes nor no: the key is taken as the next menu command, so the question need not be
    // answered first.
    if (key != 'N') run.carried_key = key;
}

next slide_script() {
    char name[name_size + 4];
    if (menu_prompt("Slidefile name? ", name, 13) != 0) {
        clear_message();
        return next::key;
    }
    if (!std::strchr(name, '.')) append_text(name, sizeof name, ".SLD");
    find_record found{};
    // The attributes let hidden, system and read-only files be found too, so the question is asked
    // for them as well.
    if (find_first(name, attr_hidden | attr_system | attr_read_only, &found)) {
        char question[64];
        message(join_strings(question, {name, " exists. Overwrite? "}));
        int16_t key = read_answer_key();
        clear_message();
        if (key != 'Y') return next::key;
    }
    uint16_t handle = open_file(name, 1);
    if (!handle) {
        message("Can't open slide file.");
        return next::key;
    }
    // The script names the menu's directory in full, wherever it is played from.
    char directory[directory_size + 8];
    if (!full_directory(menu_spec.directory, directory))
        copy_text(directory, sizeof directory, menu_spec.directory);
    size_t length = std::strlen(directory);
    // Names are to follow the directory directly, hence the closing backslash. An empty directory
    // stays empty, as a lone backslash would mean the root.
    if (length && directory[length - 1] != '\\') append_text(directory, sizeof directory, "\\");
    bool whole = true;
    auto put = [&](const char* text) {
        uint16_t n = uint16_t(std::strlen(text));
        std::memcpy(line_buffer, text, n); // DOS writes from the data segment
        // After the first short write nothing more is written, and `whole` stays false to the end.
        if (whole && write_file(handle, line_buffer, n) != n) whole = false;
    };
    char line[100];
    std::snprintf(line, sizeof line, "d %d\n", options.slide_delay);
    put(line);
    std::snprintf(line, sizeof line, "p %s\n", directory);
    put(line);
    for (uint16_t t = 0; t < tag_list.count; ++t) {
        join_strings(line, {tag_list.name[t], "\r\n"});
        put(line);
    }
    // Half a script would play other pictures than the ones tagged: deleting the name before
    // the close calls the new script off, and an old script of that name stays as it was.
    if (!whole) delete_file(name);
    // close_file stands first in the condition, so the handle is closed even when a write has
    // failed; a failing close counts as an error too.
    if (!close_file(handle) || !whole) {
        // The end of the run names the script.
        copy_text(entry.current_path, sizeof entry.current_path, name);
        run.result = result_file_error;
        return next::leave;
    }
    char saved[40];
    message(join_strings(saved, {"File saved as ", name}));
    return next::key;
}

} // namespace

int16_t run_menu(const char* spec) {
    run = menu_run{};
    path_parts parts = split_path(spec);
    // Start-up hands over "C:*.GIF" for a pattern typed without a directory: that is the drive's
    // current directory, not its root.
    if (!std::strchr(spec, '\\') && std::strchr(spec, ':')) parts.directory[2] = 0;
    // A start specification that does not fit falls back to the current directory with *.*.
    if (!set_spec(parts.directory, parts.pattern)) set_spec("", "*.*");
    file_list = list_view{};
    file_list.tags = true;
    clear_tags();
    mouse_place();
    mouse.text_x = 633;
    mouse.text_y = 0;

    next step = next::rebuild_reset;
    for (;;) {
        if (step == next::rebuild || step == next::rebuild_reset)
            build_list(step == next::rebuild_reset);
        if (step != next::key) {
            // A command's closing message stays over the rebuilt list until the next key.
            char kept[message_keep + 1] = {};
            // Must be read before draw_menu clears the screen. After a plain redraw an old message
            // is not worth keeping.
            if (run.message_up && step != next::redraw) read_message_row(kept);
            draw_menu();
            run.message_up = false;
            // Each message replaces the one before, so the order ranks them: a command's closing
            // message hides the notes about the list, and a picture's failure hides them all.
            if (file_list.count == 0) message("No files found.");
            if (file_list.left_out) say_left_out(file_list.left_out);
            if (kept[0]) message(kept);
            if (run.error) {
                text_error(run.error, run.error_name);
                run.error = 0;
            }
            if (run.pictures_shown) offer_comments();
            run.pictures_shown = false;
        }
        int16_t key = run.carried_key;
        // Taken back at once, so that a carried key is carried out a single time.
        run.carried_key = -1;
        if (key < 0) {
            key = get_key(key_wait);
            if (key == 0) key = int16_t(0x100 | get_key(key_wait));
        }
        // Cleared before the command runs; done afterwards, it would wipe the message the command
        // itself puts up.
        if (run.message_up) {
            clear_message();
            run.message_up = false;
        }
        step = menu_key(key);
        if (step == next::leave) break;
    }
    release_work(work_all);
    return run.result;
}
