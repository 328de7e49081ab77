// The file list: built from directory searches into a sorted block of 19-byte entries in DOS
// memory, with the tags that follow their files by name, and the file specification the list comes
// from.
#include "display/adapter.h"
#include "menu/menu.h"
#include "platform/memory.h"
#include "shell/dos_calls.h"
#include "shell/handlers.h"
#include "shell/line_buffer.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "shell/paths.h"
#include "shell/work.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Turns the matches of a file specification into a sorted list of fixed-width entries in DOS
// memory, and looks entries up by index or by name. build_list gathers matches in a temporary
// area, sorts them, copies them to a DOS block and then resolves the tags again, because their
// indices go stale with a rebuild while their names do not. A new specification must go through
// set_spec first, since the searches read menu_spec.spec.
list_view file_list;
tag_list_record tag_list;
menu_spec_record menu_spec;

const char* const menu_exts[23] = {"GIF", "MAC", "PCX", "SCR", "SCP", "SCG", "SCU", "SCI",
                                   "SCW", "SCL", "SCF", "SCN", "SCO", "PIC", "CUT", "LBM",
                                   "TGA", "IFF", "FRA", "BIF", "BMP", "TIF", "HRZ"};

namespace {

constexpr uint8_t status_fatal = exit_status("fatal");
constexpr size_t size_column = 13; // the size text fills columns 13-16
constexpr size_t size_digits = 4;
constexpr uint32_t size_cap = 9999; // thousands that four columns hold

// Clearing the segment makes a second call harmless; the count stays as it was.
void free_list() {
    if (file_list.segment) dos_free(file_list.segment);
    file_list.segment = 0;
}

[[noreturn]] void out_of_memory() {
    set_mode(3, 0, 0, 0);
    print_line("Not enough memory");
    leave_program(status_fatal);
}

// Appends the matches of one search to the area; those beyond its limit are only counted.
void search(const char* spec, file_entry* area, uint16_t& count, uint32_t& left_out) {
    find_record found{};
    uint8_t attributes = options.show_hidden ? attr_hidden : 0;
    for (bool more = find_first(spec, attributes, &found); more; more = find_next(&found)) {
        // The attributes passed to DOS only widen a search, so unwanted kinds are filtered out
        // again here.
        if (found.attribute & (attr_directory | attr_system)) continue;
        if (count < list_limit)
            area[count++] = make_entry(found.name, found.size);
        else
            ++left_out;
    }
}

// The tags' names looked up in the list as it is now: a tag whose file is gone is dropped.
void follow_tags() {
    // Survivors move down in place. kept never passes t, but the two can be equal, hence memmove.
    uint16_t kept = 0;
    for (uint16_t t = 0; t < tag_list.count; ++t) {
        int32_t at = find_entry(tag_list.name[t]);
        if (at < 0) continue;
        tag_list.index[kept] = uint16_t(at);
        std::memmove(tag_list.name[kept], tag_list.name[t], name_size);
        ++kept;
    }
    tag_list.count = kept;
}

} // namespace

const file_entry& entry_at(const list_view& list, uint16_t index) {
    // The reference handed out points straight into the DOS block, so it must not be used after
    // the list is freed or rebuilt.
    uint8_t* at =
        pc::memory_view(pc::linear(list.segment, 0) + uint32_t(index) * entry_size, entry_size);
    if (!at) throw pc::machine_fault{"entry_at: the list is not in memory"};
    return *reinterpret_cast<const file_entry*>(at);
}

void entry_name(uint16_t index, char* out) {
    const file_entry& e = entry_at(file_list, index);
    size_t n = 0;
    // The name ends at its blank padding, or after name_size - 1 characters; out needs name_size
    // bytes.
    while (n < name_size - 1 && e.text[n] != ' ' && e.text[n] != 0) {
        out[n] = e.text[n];
        ++n;
    }
    out[n] = 0;
}

bool entry_path(uint16_t index, char* out, size_t size) {
    char name[name_size];
    entry_name(index, name);
    if (std::strlen(menu_spec.directory) + std::strlen(name) >= size) return false;
    join_strings(out, {menu_spec.directory, name});
    return true;
}

file_entry make_entry(const char* name, uint32_t size) {
    file_entry e;
    // Blanks, not zeros, pad the name, because find_entry compares the padded columns too.
    std::memset(e.text, ' ', entry_size);
    std::memcpy(e.text, name, strnlen(name, name_size - 1));
    // Files of 9 999 500 bytes and more would need a fifth digit over the name's last column.
    uint32_t thousands = std::min((size + 500) / 1000, size_cap);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%4u", unsigned(thousands));
    std::memcpy(e.text + size_column, digits, size_digits);
    e.text[entry_size - 2] = 'K';
    e.text[entry_size - 1] = 0;
    return e;
}

void build_list(bool reset) {
    register_release(work_file_list, free_list);
    release_work(work_all);
    // The line buffer is given up while the temporary area is needed and allocated anew at the
    // end, so pointers into it do not survive this call.
    free_memory(line_buffer);
    line_buffer = nullptr;
    if (reset) file_list.cursor = file_list.previous = file_list.top = file_list.bottom = 0;

    auto* area = static_cast<file_entry*>(get_memory(list_limit * entry_size));
    if (!area) out_of_memory();
    uint16_t count = 0;
    uint32_t left_out = 0;
    size_t length = std::strlen(menu_spec.spec);
    // An extension of "*" becomes one search per entry of menu_exts. For "C:\PICS\*.*" the first
    // 10 characters are kept and "GIF" with its terminating zero follows, then "MAC" and so on.
    if (length >= 2 && std::strcmp(menu_spec.spec + length - 2, ".*") == 0) {
        char spec[spec_size + 4];
        for (const char* ext : menu_exts) {
            std::memcpy(spec, menu_spec.spec, length - 1);
            std::memcpy(spec + length - 1, ext, 4);
            search(spec, area, count, left_out);
        }
    } else {
        search(menu_spec.spec, area, count, left_out);
    }

    file_list.count = count;
    file_list.left_out = left_out;
    // last is 0 for an empty list as well as for a single file; only count tells them apart.
    file_list.last = count ? uint16_t(count - 1) : 0;
    file_list.cursor = std::min(file_list.cursor, file_list.last);
    file_list.previous = std::min(file_list.previous, file_list.last);
    std::sort(area, area + count, [](const file_entry& a, const file_entry& b) {
        return std::memcmp(a.text, b.text, entry_size) < 0;
    });
    if (count) {
        uint16_t segment = 0;
        // Rounded up to 16-byte paragraphs: 100 entries are 1900 bytes and take 119. An empty list
        // gets no block.
        if (dos_allocate(uint16_t((count * entry_size + 15) / 16), segment) != 0) out_of_memory();
        pc::write_block(pc::linear(segment, 0), area, count * entry_size);
        file_list.segment = segment;
    }
    free_memory(area);
    file_list.bottom = std::min<uint16_t>(uint16_t(file_list.top + 79), file_list.last);
    // Needs the sorted block and the new count in place, as it searches the list by name.
    follow_tags();

    line_buffer = static_cast<uint8_t*>(get_memory(line_buffer_size));
    if (!line_buffer) out_of_memory();
}

int32_t find_entry(const char* name) {
    // The list is sorted by its text, and so by name: the name padded with blanks.
    file_entry key = make_entry(name, 0);
    // The range searched is low up to but not including high, so an empty list returns -1 without
    // touching memory.
    uint16_t low = 0, high = file_list.count;
    while (low < high) {
        uint16_t middle = uint16_t((low + high) / 2);
        // Only the name columns are compared, so the key's size of 0 does not matter.
        int order = std::memcmp(entry_at(file_list, middle).text, key.text, size_column);
        if (order == 0) return middle;
        if (order < 0)
            low = uint16_t(middle + 1);
        else
            high = middle;
    }
    return -1;
}

bool set_spec(const char* directory, const char* pattern) {
    // Checked before anything is copied: on false the old specification stays whole.
    if (std::strlen(directory) + std::strlen(pattern) >= spec_size) return false;
    copy_text(menu_spec.directory, directory_size, directory);
    copy_text(menu_spec.pattern, spec_size, pattern);
    join_strings(menu_spec.spec, {directory, pattern});
    return true;
}

int16_t tag_position(uint16_t index) {
    for (uint16_t t = 0; t < tag_list.count; ++t)
        if (tag_list.index[t] == index) return int16_t(t);
    return -1;
}

void drop_tag(int16_t position) {
    // Takes the -1 of tag_position as well, and does nothing.
    if (position < 0 || position >= int16_t(tag_list.count)) return;
    // Closing the gap keeps the tags' order, so the next tag now stands at the same position;
    // delete_entries relies on this.
    for (uint16_t t = uint16_t(position); t + 1 < tag_list.count; ++t) {
        tag_list.index[t] = tag_list.index[t + 1];
        std::memcpy(tag_list.name[t], tag_list.name[t + 1], name_size);
    }
    --tag_list.count;
}

void toggle_tag(uint16_t index) {
    int16_t at = tag_position(index);
    if (at >= 0) {
        drop_tag(at);
        return;
    }
    // A full tag list takes no more tags.
    if (tag_list.count == tag_limit) return;
    tag_list.index[tag_list.count] = index;
    // The name is stored beside the index so that follow_tags can find the file again after a
    // rebuild.
    entry_name(index, tag_list.name[tag_list.count]);
    ++tag_list.count;
}

void clear_tags() {
    tag_list.count = 0;
}
