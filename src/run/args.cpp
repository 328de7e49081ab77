// The command line: the pre-scan before the adapter detection and the full parse into
// `options` and the run mode.
#include "menu/usage.h"
#include "run/program_check.h"
#include "run/state_file.h"
#include "shell/dos_calls.h"
#include "shell/entry.h"
#include "shell/handlers.h"
#include "shell/line_buffer.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "shell/paths.h"

#include <cctype>
#include <cstring>

entry_record entry;

namespace {

constexpr uint8_t status_fatal = exit_status("fatal");
constexpr int16_t mode_numbers = 50; // /m1 to /m50
// The search for a file named on the command line: normal, hidden and archive files.
constexpr uint8_t search_attributes = attr_hidden | attr_archive;

// The decimal number at the start of `text` (0 when it has none), in 16 bits.
int16_t decimal(const char* text) {
    uint16_t value = 0;
    for (; std::isdigit(uint8_t(*text)); ++text)
        value = uint16_t(value * 10 + (*text - '0'));
    return int16_t(value);
}

char drive_letter() {
    return char('A' + current_drive());
}

// /mN: k = N - 1 locks 256-colour entry k (k < 10), 16-colour entry k - 10 (k < 20), or the
// hi-colour class k / 10 with the resolution of 256-colour entry k mod 10 (k < 50).  Numbers
// outside 1-50 are ignored; /m11 to /m20 leave `index256` as it was.
void lock_mode(int16_t n) {
    if (n < 1 || n > mode_numbers) return;
    int16_t k = int16_t(n - 1);
    options.lock_res = 1;
    options.color256 = 1;
    options.hicolor = 1;
    if (k < 10) {
        options.index256 = k;
    } else if (k < 20) {
        options.color256 = 0;
        options.index16 = int16_t(k - 10);
    } else {
        options.hicolor = int16_t(k / 10);
        options.index256 = int16_t(k % 10);
    }
}

// A file name or pattern: the current path, the picture directory and the run mode.
void file_argument(const char* arg) {
    path_parts parts = split_path(arg);
    copy_text(entry.current_path, path_size, parts.path);
    copy_text(entry.pattern, path_size, parts.pattern);
    set_picture_dir(parts.directory);
    if (std::strlen(parts.path) > typed_path_limit) {
        print_line("Filespec too long");
        leave_program(status_fatal);
    }

    char search[path_size];
    copy_text(search, path_size, entry.current_path);
    if (!std::strchr(entry.pattern, '.')) append_text(search, path_size, ".GIF");

    // The disk transfer area of the search: the row buffer, which holds nothing yet.
    auto* found = reinterpret_cast<find_record*>(line_buffer);
    bool exists = find_first(search, search_attributes, found);
    if (exists && entry.pattern[0] != '*') {
        // A pattern with "?" and no "*" that matches is a menu too: no file has that name.
        entry.run_mode = std::strpbrk(entry.pattern, "*?") ? mode_menu : mode_file;
    } else {
        entry.run_mode = mode_menu;
        if (std::strcmp(entry.pattern, "*") == 0) {
            copy_text(entry.pattern, path_size, "*.*");
        } else if (!std::strpbrk(entry.pattern, ".*")) {
            append_text(entry.picture_dir, path_size, entry.pattern);
            append_text(entry.picture_dir, path_size, "\\");
            copy_text(entry.pattern, path_size, "*.*");
        }
        copy_text(search, path_size, entry.picture_dir);
        append_text(search, path_size, entry.pattern);
    }
    copy_text(entry.current_path, path_size, search);
}

// The picture directory when no path gave one: the current drive and directory.
void default_picture_dir() {
    char directory[64];
    current_directory(0, directory);
    char drive[4] = {drive_letter(), ':', '\\', 0};
    copy_text(entry.picture_dir, path_size, drive);
    append_text(entry.picture_dir, path_size, directory);
    if (directory[0]) append_text(entry.picture_dir, path_size, "\\");
}

} // namespace

void set_picture_dir(const char* directory) {
    if (std::strchr(directory, ':')) {
        copy_text(entry.picture_dir, path_size, directory);
    } else {
        char drive[3] = {drive_letter(), ':', 0};
        copy_text(entry.picture_dir, path_size, drive);
        append_text(entry.picture_dir, path_size, directory);
    }
}

void upper_case_args(int argc, char** argv) {
    for (int i = 0; i < argc; ++i)
        for (char* c = argv[i]; *c; ++c)
            *c = char(std::toupper(uint8_t(*c)));
}

void pre_scan(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "/V") == 0) options.ignore_vesa = 1;
        if (std::strcmp(argv[i], "/O") == 0) options.check_adapter = 0;
        if (std::strcmp(argv[i], "/C") == 0 || std::strcmp(argv[i], "/L") == 0)
            entry.mouse_range = 1;
    }
}

int16_t parse_args(int argc, char** argv) {
    copy_text(entry.program_dir, path_size, split_path(argc > 0 ? argv[0] : "").directory);
    entry.picture_dir[0] = 0;
    copy_text(entry.current_path, path_size, "*.*");
    entry.run_mode = mode_menu;

    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '/') {
            file_argument(arg);
            continue;
        }
        const char* value = arg + 2;
        switch (arg[1]) {
        case '?': show_usage(usage_text, 1); break;
        case '@':
            copy_text(entry.current_path, path_size, value);
            entry.run_mode = mode_slides;
            break;
        case 'A': options.auto_res = 1; break;
        case 'B': options.beep = 1; break;
        case 'C':
            entry.run_mode = read_state();
            options.return_mode = 0;
            return entry.run_mode;
        case 'D': options.default_dir = 1; break;
        case 'E': options.ega_only = 1; break;
        case 'F': options.full_frame = 1; break;
        case 'G': options.resize = 1; break;
        case 'H': options.show_hidden = 1; break;
        case 'L': {
            int16_t result = read_state();
            if (result < 0) {
                options.return_mode = 0;
                return result;
            }
            entry.run_mode = mode_file;
            break;
        }
        case 'M': lock_mode(decimal(value)); break;
        case 'P': options.no_bg_swap = 1; break;
        case 'R':
            options.return_mode = 1;
            if (arg[2] == 'N') options.no_state_file = 1;
            break;
        case 'S':
            // The name of the PCX file follows; /s with nothing after it is ignored.
            if (i + 1 >= argc) break;
            // A name longer than its field is refused, not cut to another name.
            if (std::strlen(argv[i + 1]) >= sizeof options.pcx_name) {
                print_line("Filespec too long");
                leave_program(status_fatal);
            }
            options.save_pcx = 1;
            copy_text(options.pcx_name, sizeof options.pcx_name, argv[++i]);
            entry.run_mode = read_state();
            options.return_mode = 0;
            break;
        case 'W': options.wait_images = 1; break;
        case 'X':
            options.x_margin_set = 1;
            options.x_margin = decimal(value);
            break;
        case 'Y':
            options.y_margin_set = 1;
            options.y_margin = decimal(value);
            break;
        case 'Z': options.hide_name = 1; break;
        default: break; // /V, /O and unknown letters
        }
    }

    if (entry.picture_dir[0] == 0) default_picture_dir();
    if (options.return_mode) entry.run_mode = mode_file;
    if (entry.run_mode != mode_file) entry.mouse_range = 0;
    if (!program_file_intact(argc > 0 ? argv[0] : "")) {
        print_joined({"Program file damaged: ", argc > 0 ? argv[0] : ""});
        leave_program(status_fatal);
    }
    return entry.run_mode;
}

void reset_entry() {
    entry = entry_record{};
}
