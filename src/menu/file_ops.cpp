// The file operations of the menu: copy and move through the command interpreter's COPY, with
// the destination checked before and the copy looked for after; rename in the file's own
// directory; delete with a question for each file.
#include "menu/menu.h"
#include "shell/dos_calls.h"
#include "shell/messages.h"
#include "shell/paths.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t work_line = 80;
constexpr size_t path_room = 96;
// The command tail "/c COPY source destination > NUL" holds 126 characters.
constexpr size_t command_limit = 126 - 3 - 6;

// A message on the message row, over a cleared row.
void say(const char* text) {
    menu_message(text);
}

bool copyable(const char* name) {
    for (const char* c = name; *c; ++c)
        if (std::strchr(" +<>|/", *c) || *c < ' ') return false;
    return true;
}

// The path where COPY puts the entry's file: a destination that ends in a backslash or names a
// bare drive takes the name directly (the drive's current directory for "D:").
bool destination_path(const char* destination, uint16_t index, char* out, size_t size) {
    char name[name_size];
    entry_name(index, name);
    size_t n = std::strlen(destination);
    bool joined = n == 0 || destination[n - 1] == '\\' || destination[n - 1] == ':';
    if (n + 1 + std::strlen(name) >= size) return false;
    join_strings(out, {destination, joined ? "" : "\\", name});
    return true;
}

bool find_normal(const char* path, find_record& found) {
    return find_first(path, 0, &found);
}

enum class copy_outcome { skipped, done, failed, refused };

// One file through "COPY source destination > NUL".  The copy counts only when the interpreter
// says it made it and the file at the destination has the source's size.
copy_outcome copy_one(const char* destination, uint16_t index, bool move) {
    char target[path_room];
    char source[path_room];
    if (!destination_path(destination, index, target, sizeof target) ||
        !entry_path(index, source, sizeof source)) {
        return copy_outcome::failed;
    }
    find_record found{};
    if (find_normal(target, found)) {
        char question[work_line + 24];
        say(join_strings(question, {target, " exists. Overwrite? "}));
        int16_t key = read_answer_key();
        if (key != 'Y') return copy_outcome::skipped;
    }
    char command[command_limit + 16];
    if (!copyable(source) || std::strlen(source) + std::strlen(destination) + 6 > command_limit) {
        char text[work_line + 24];
        say(join_strings(text, {"COPY can't take the name ", source}));
        return copy_outcome::refused;
    }
    join_strings(command, {"COPY ", source, " ", destination});
    char shown[work_line + 1];
    copy_text(shown, sizeof shown, command);
    say(shown);
    find_record original{};
    if (!find_first(source, attr_hidden, &original)) return copy_outcome::failed;
    char comspec[path_room];
    if (!environment_value("COMSPEC", comspec, sizeof comspec)) return copy_outcome::failed;
    char tail[command_limit + 24];
    join_strings(tail, {"/c ", command, " > NUL"});
    int16_t code = run_program(comspec, tail);
    find_record made{};
    if (code != 0 || !find_normal(target, made) || made.size != original.size)
        return copy_outcome::failed;
    if (move) delete_file(source);
    return copy_outcome::done;
}

// Folds one file's outcome into the done count; false when the loop ends.
bool count_outcome(copy_outcome outcome, int16_t& n) {
    switch (outcome) {
    case copy_outcome::skipped: return true;
    case copy_outcome::done: ++n; return true;
    case copy_outcome::failed:
        if (n == 0) n = -1;
        return false;
    case copy_outcome::refused: n = -2; return false;
    }
    return false;
}

bool wildcard_or_path(const char* name) {
    return std::strpbrk(name, "\\:/*?") != nullptr;
}

} // namespace

int16_t check_destination(char* destination) {
    size_t n = std::strlen(destination);
    if (n > 1 && destination[n - 1] == '\\' && destination[n - 2] != ':') destination[n - 1] = 0;
    for (char* c = destination; *c; ++c)
        if (*c >= 'a' && *c <= 'z') *c = char(*c - 'a' + 'A');
    if (!copyable(destination)) {
        say("COPY can't take a name with blanks or + < > | /");
        return -1;
    }
    dos_place before = current_place();
    const char* rest = destination;
    bool drive_given = destination[0] && destination[1] == ':';
    dos_place drive_before = before;
    if (drive_given) {
        switch (probe_drive(uint8_t(destination[0] - 'A' + 1))) {
        case 0:
            select_drive(uint8_t(destination[0] - 'A'));
            drive_before = current_place();
            rest = destination + 2;
            break;
        case 1: say("Floppy drive open."); return -1;
        case 2: say("Invalid drive spec."); return -1;
        default: break;
        }
    }
    int16_t result = 0;
    if (rest[0] && !change_directory(rest)) {
        say("Path not found.");
        result = -1;
    }
    go_back(drive_before);
    go_back(before);
    if (result != 0) return result;
    // Copying into the files' own folder would copy each file onto itself, and a move would
    // then delete the only copy.
    char there[path_room], here[path_room];
    if (full_directory(destination, there) && full_directory(menu_spec.directory, here) &&
        std::strcmp(there, here) == 0) {
        say("The destination is the files' own directory.");
        return -1;
    }
    return 0;
}

int16_t copy_files(char* destination, int16_t move) {
    // An empty answer means the current directory.
    char current[path_room];
    if (!destination[0]) {
        dos_place p = current_place();
        char drive[3] = {char('A' + p.drive), ':', 0};
        copy_text(destination, work_line, join_strings(current, {drive, p.directory}));
    }
    if (check_destination(destination) != 0) return -1;
    int16_t n = 0;
    if (tag_list.count) {
        for (int16_t t = int16_t(tag_list.count - 1); t >= 0; --t)
            if (!count_outcome(copy_one(destination, tag_list.index[t], move), n)) break;
        if (move) clear_tags();
    } else {
        count_outcome(copy_one(destination, file_list.cursor, move), n);
    }
    if (n == -2) return 0; // the refusal's message stays
    say("");
    if (n > 0) {
        char text[work_line];
        std::snprintf(text, sizeof text, "%d files %s successfully.", n, move ? "moved" : "copied");
        say(text);
    } else if (n == -1) {
        say("File error; disk probably full");
    }
    return 0;
}

void rename_entry() {
    char old_path[path_room];
    if (!entry_path(file_list.cursor, old_path, sizeof old_path)) return;
    const char* ext = ext_of(old_path);
    char ext_copy[4] = {};
    if (ext) copy_text(ext_copy, sizeof ext_copy, ext);
    char answer[name_size];
    if (menu_prompt("New filename? ", answer, 12) != 0) {
        say("");
        return;
    }
    // The new name stays in the file's own directory, and is one name.
    if (!answer[0] || wildcard_or_path(answer)) {
        say("Not a valid filename");
        return;
    }
    char name[name_size + 4];
    copy_text(name, sizeof name, answer);
    if (!std::strchr(name, '.')) join_strings(name + std::strlen(name), {".", ext_copy});
    char new_path[path_room];
    if (std::strlen(menu_spec.directory) + std::strlen(name) >= sizeof new_path) return;
    join_strings(new_path, {menu_spec.directory, name});
    find_record found{};
    if (find_first(new_path, attr_hidden | attr_system | attr_read_only | attr_directory, &found)) {
        char text[path_room + 16];
        say(join_strings(text, {new_path, " exists."}));
        return;
    }
    say("");
    if (!rename_file(old_path, new_path)) return;
    // A tag follows the file to its new name.
    int16_t tag = tag_position(file_list.cursor);
    if (tag >= 0 && find_first(new_path, attr_hidden, &found))
        copy_text(tag_list.name[tag], name_size, found.name);
}

void delete_entries() {
    char path[path_room];
    char question[path_room + 16];
    if (tag_list.count == 0) {
        if (!entry_path(file_list.cursor, path, sizeof path)) return;
        say(join_strings(question, {"Delete ", path, "? "}));
        if (read_answer_key() == 'Y') delete_file(path);
        say("");
        return;
    }
    for (uint16_t t = 0; t < tag_list.count;) {
        join_strings(path, {menu_spec.directory, tag_list.name[t]});
        say(join_strings(question, {"Delete ", path, "? "}));
        int16_t key = read_answer_key();
        say("");
        if (key == 27) break;
        if (key == 'Y' && delete_file(path)) {
            drop_tag(int16_t(t));
            continue;
        }
        ++t;
    }
}
