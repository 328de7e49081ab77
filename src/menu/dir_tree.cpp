// The directory tree of one drive: scanned once into 14-byte records kept in a tree file in the
// program's directory, shown with line characters in the menu's four-column page; and the
// drive table built at start-up with a probe of each drive.
#include "display/adapter.h"
#include "input/clicks.h"
#include "input/get_key.h"
#include "input/mouse.h"
#include "menu/menu.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "shell/dos_calls.h"
#include "shell/entry.h"
#include "shell/handlers.h"
#include "shell/keys.h"
#include "shell/messages.h"
#include "shell/work.h"

#include <algorithm>
#include <cstring>

uint8_t drive_table[26] = {};

namespace {

struct dir_record {
    char name[13]; // the root: the drive letter and a colon
    uint8_t depth;
};
static_assert(sizeof(dir_record) == 14);

struct dir_name {
    char text[name_size];
};

constexpr size_t record_area = 20000;
constexpr uint16_t record_limit = record_area / sizeof(dir_record); // 1428
constexpr uint16_t subdir_limit = 50;
constexpr uint16_t root_subdir_limit = 300;
constexpr size_t dos_directory_limit = 64; // DOS keeps directories of 63 characters
constexpr uint8_t line_down = 0xB3;        // │
constexpr uint8_t line_branch = 0xC3;      // ├
constexpr uint16_t error_invalid_drive = 0x0F;

// The tree while it is open.
struct tree_state {
    dir_record* records = nullptr;
    uint16_t count = 0;
    char drive = 'C';
    char path[directory_size] = {}; // the directory being scanned
    list_view list;
    char notice[directory_size + 16] = {}; // a message for the message row of the next drawing
    // The bar of the last Enter, for the next opening.
    bool remembered = false;
    uint16_t cursor = 0, previous = 0, top = 0;
};

tree_state tree;

// The temporary critical-error handler of the probe: it notes the call and ignores the error.
bool probe_called = false;
pc::far_ptr probe_handler;

// ---- The scan --------------------------------------------------------------------------------

uint16_t list_subdirs(const char* spec, dir_name* names, uint16_t limit) {
    find_record found{};
    uint16_t n = 0;
    for (bool more = find_first(spec, attr_directory, &found); more && n < limit;
         more = find_next(&found)) {
        if (!(found.attribute & attr_directory) || found.name[0] == '.') continue;
        std::memcpy(names[n++].text, found.name, name_size);
    }
    return n;
}

// Records the directory and, below it, its subdirectories in name order.
void scan_dir(const char* name, uint8_t depth) {
    if (tree.count == record_limit) return;
    char remembered[directory_size];
    copy_text(remembered, sizeof remembered, tree.path);
    dir_record& r = tree.records[tree.count++];
    std::memset(&r, 0, sizeof r);
    copy_text(r.name, sizeof r.name, depth == 0 ? tree.path : name);
    r.depth = depth;
    if (depth > 0) append_text(tree.path, sizeof tree.path, name);
    append_text(tree.path, sizeof tree.path, "\\");

    uint16_t limit = depth == 0 ? root_subdir_limit : subdir_limit;
    auto* names = static_cast<dir_name*>(get_memory(uint16_t(limit * sizeof(dir_name))));
    if (names) {
        char spec[directory_size + 4];
        join_strings(spec, {tree.path, "*.*"});
        uint16_t n = list_subdirs(spec, names, limit);
        std::sort(names, names + n, [](const dir_name& a, const dir_name& b) {
            return std::strcmp(a.text, b.text) < 0;
        });
        size_t length = std::strlen(tree.path);
        for (uint16_t i = 0; i < n; ++i) {
            // A directory whose path DOS could not hold is left out.
            if (length + std::strlen(names[i].text) + 1 >= dos_directory_limit) continue;
            scan_dir(names[i].text, uint8_t(depth + 1));
        }
        free_memory(names);
    }
    copy_text(tree.path, sizeof tree.path, remembered);
}

// The tree file of the drive: the program's directory and "$$DRIVE" with the letter.
bool tree_file_name(char* out, size_t size) {
    char tail[10] = {'$', '$', 'D', 'R', 'I', 'V', 'E', tree.drive, 0};
    if (std::strlen(entry.program_dir) + std::strlen(tail) >= size) return false;
    join_strings(out, {entry.program_dir, tail});
    return true;
}

// Records as a scan writes them: the drive's root first, each depth at most one more than the
// one before, every name ended within its field.
bool records_valid() {
    if (tree.count == 0) return false;
    const dir_record& root = tree.records[0];
    if (root.depth != 0 || root.name[0] != tree.drive || root.name[1] != ':' || root.name[2] != 0)
        return false;
    for (uint16_t i = 1; i < tree.count; ++i) {
        const dir_record& r = tree.records[i];
        if (r.depth == 0 || r.depth > tree.records[i - 1].depth + 1) return false;
        if (!std::memchr(r.name, 0, sizeof r.name) || r.name[0] == 0) return false;
    }
    return true;
}

bool read_tree_file() {
    char name[directory_size];
    if (!tree_file_name(name, sizeof name)) return false;
    uint16_t handle = open_file(name, 0);
    if (!handle) return false;
    tree.count = 0;
    // Whole records only, and no more than the area holds.
    while (tree.count < record_limit &&
           read_file(handle, &tree.records[tree.count], sizeof(dir_record)) ==
               int32_t(sizeof(dir_record)))
        ++tree.count;
    close_file(handle);
    return records_valid();
}

void write_tree_file() {
    char name[directory_size];
    if (!tree_file_name(name, sizeof name)) return;
    uint16_t handle = open_file(name, 1);
    if (!handle) return; // the tree is used from memory
    uint16_t bytes = uint16_t(tree.count * sizeof(dir_record));
    bool whole = write_file(handle, tree.records, bytes) == bytes;
    // A short tree file would be taken for the whole drive next time: deleting the name before
    // the close calls it off, and an old tree file stays as it was.
    if (!whole) delete_file(name);
    if (close_file(handle) && whole) return;
    copy_text(tree.notice, sizeof tree.notice, "Can't write ");
    append_text(tree.notice, sizeof tree.notice, name);
}

void scan_drive() {
    char text[24];
    char drive[3] = {tree.drive, ':', 0};
    menu_message(join_strings(text, {"Scanning Drive ", drive}));
    // The searches of the scan use a DTA of their own; the program's is put back after.
    pc::far_ptr dta = get_dta();
    tree.count = 0;
    copy_text(tree.path, sizeof tree.path, drive);
    scan_dir(nullptr, 0);
    set_dta(dta);
    write_tree_file();
}

// ---- The screen ------------------------------------------------------------------------------

void fill_lines() {
    for (uint16_t i = 0; i < tree.count; ++i) {
        file_entry line{};
        const dir_record& r = tree.records[i];
        size_t n = 0;
        for (uint8_t level = r.depth; level >= 1 && n + 2 < entry_size - 1; --level) {
            line.text[n++] = char(level == 1 ? line_branch : line_down);
            line.text[n++] = ' ';
        }
        for (size_t k = 0; r.name[k] && n < entry_size - 1; ++k)
            line.text[n++] = r.name[k];
        pc::write_block(pc::linear(tree.list.segment, 0) + uint32_t(i) * entry_size, line.text,
                        entry_size);
    }
}

void draw_tree() {
    begin_screen();
    put_text(0, 33, info_colour(), "Directory Tree");
    for (uint8_t d = 0; d < 26 && drive_table[d]; ++d) {
        char text[3] = {char('A' + d), ':', 0};
        put_text(1, uint8_t(3 * d), 'A' + d == tree.drive ? selected_colour() : resolution_colour(),
                 text);
    }
    draw_page(tree.list);
    put_text(23, 0, menu_colour(), "ENTER to Select");
    put_text(23, 74, menu_colour(), "<-  ->");
    put_text(24, 0, menu_colour(), "Alt_S Scan Drive");
    put_text(24, 71, menu_colour(), "PgUp/PgDn");
    end_screen(tree.list, tree.notice);
    tree.notice[0] = 0;
}

void free_lists() {
    if (tree.list.segment) dos_free(tree.list.segment);
    tree.list.segment = 0;
    free_memory(tree.records);
    tree.records = nullptr;
}

// Loads (or scans) the tree of `tree.drive`: 0, or -5 without memory.
int16_t load(bool rescan, bool restore) {
    free_lists();
    tree.records = static_cast<dir_record*>(get_memory(record_area));
    if (!tree.records) return result_no_memory;
    std::memset(tree.records, 0, record_area);
    bool loaded = !rescan && read_tree_file();
    if (!loaded) {
        // A tree file that is not a drive's tree is scanned anew.
        scan_drive();
    }
    uint16_t segment = 0;
    if (dos_allocate(uint16_t((tree.count * entry_size + 15) / 16), segment) != 0) {
        free_lists();
        return result_no_memory;
    }
    pc::fill_block(pc::linear(segment, 0), 0, size_t(tree.count) * entry_size);
    tree.list = list_view{};
    tree.list.segment = segment;
    tree.list.count = tree.count;
    tree.list.last = uint16_t(tree.count - 1);
    if (loaded && restore && tree.remembered) {
        tree.list.cursor = std::min(tree.cursor, tree.list.last);
        tree.list.previous = std::min(tree.previous, tree.list.last);
        tree.list.top = uint16_t(std::min<uint16_t>(tree.top, tree.list.cursor) / 20 * 20);
    }
    tree.list.bottom = std::min<uint16_t>(uint16_t(tree.list.top + 79), tree.list.last);
    fill_lines();
    return 0;
}

// The path of record i: its parent's path, then its own name and a backslash.  False when it
// would not fit `size`.
bool record_path(uint16_t i, char* out, size_t size) {
    const dir_record& r = tree.records[i];
    if (r.depth == 0) {
        if (std::strlen(r.name) + 2 > size) return false;
        join_strings(out, {r.name, "\\"});
        return true;
    }
    uint16_t parent = i;
    while (parent > 0 && tree.records[--parent].depth >= r.depth) {
    }
    if (!record_path(parent, out, size)) return false;
    if (std::strlen(out) + std::strlen(r.name) + 2 > size) return false;
    append_text(out, size, r.name);
    append_text(out, size, "\\");
    return true;
}

} // namespace

int16_t probe_drive(uint8_t drive) {
    if (probe_handler.is_null())
        probe_handler = pc::install_routine(
            [](pc::regs& r) {
                probe_called = true;
                r.set_al(0); // ignore
            },
            true);
    pc::far_ptr own = dos_get_vector(0x24);
    dos_set_vector(0x24, probe_handler);
    probe_called = false;
    char directory[64];
    uint16_t error = 0;
    bool ok = current_directory(drive, directory, &error);
    dos_set_vector(0x24, own);
    if (ok) return 0;
    if (probe_called) return 1;
    return error == error_invalid_drive ? 2 : 3;
}

void build_drive_table() {
    std::memset(drive_table, 0, sizeof drive_table);
    drive_table[0] = drive_table[1] = 1;
    for (uint8_t d = 2; d < 26; ++d) {
        int16_t probe = probe_drive(uint8_t(d + 1));
        if (probe >= 2) break;
        drive_table[d] = 1;
    }
}

int16_t dir_tree() {
    release_work(work_all);
    char before[directory_size];
    copy_text(before, sizeof before, menu_spec.directory);
    tree.drive = menu_spec.directory[0] && menu_spec.directory[1] == ':'
                     ? menu_spec.directory[0]
                     : char('A' + current_drive());
    if (int16_t result = load(false, true)) return result;
    draw_tree();
    for (;;) {
        int16_t key = get_key(key_wait_tree);
        if (key == 0) key = int16_t(0x100 | get_key(key_wait));
        if (key >= key_list_entry) {
            uint16_t index = uint16_t(key - key_list_entry);
            if (index > tree.list.last) continue;
            move_cursor(tree.list, int16_t(int32_t(index) - int32_t(tree.list.previous)));
            key = key_enter;
        }
        int16_t step = 0;
        switch (key) {
        case 0x100 | scan_up: step = -1; break;
        case 0x100 | scan_down: step = 1; break;
        case 0x100 | scan_left: step = -20; break;
        case 0x100 | scan_right: step = 20; break;
        case 0x100 | scan_pgup: step = -80; break;
        case 0x100 | scan_pgdn: step = 80; break;
        case 0x100 | scan_alt_s:
            if (int16_t result = load(true, false)) return result;
            draw_tree();
            continue;
        case key_enter: {
            char path[directory_size];
            // The menu lists the directory with "*.*" behind it, in the 49 characters of a file
            // specification.
            if (!record_path(tree.list.cursor, path, sizeof path) ||
                std::strlen(path) + 3 >= spec_size) {
                menu_message("Filespec too long");
                continue;
            }
            copy_text(menu_spec.directory, sizeof menu_spec.directory, path);
            tree.remembered = true;
            tree.cursor = tree.list.cursor;
            tree.previous = tree.list.previous;
            tree.top = tree.list.top;
            free_lists();
            return 0;
        }
        case key_esc:
            copy_text(menu_spec.directory, sizeof menu_spec.directory, before);
            free_lists();
            return 0;
        default: {
            int16_t letter = key >= 'a' && key <= 'z' ? int16_t(key - 32) : key;
            if (letter >= 'A' && letter <= 'Z' && drive_table[letter - 'A']) {
                tree.drive = char(letter);
                if (int16_t result = load(false, false)) return result;
                draw_tree();
            }
            continue;
        }
        }
        move_cursor(tree.list, step);
    }
}

void reset_menu() {
    std::memset(drive_table, 0, sizeof drive_table);
    tree = tree_state{};
    probe_handler = {};
    file_list = list_view{};
    tag_list.count = 0;
    menu_spec = menu_spec_record{};
}
