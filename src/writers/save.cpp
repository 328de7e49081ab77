// The course of a save that every writer shares: the work buffer and the output-name dialog,
// the notice while the picture is packed, buffered output, and the final report.  DOS keeps the
// bytes of a file it creates apart until the file is closed after writes that all succeeded:
// only then does the output take its name, so that a failed save over an existing file leaves
// that file as it was, and a failed or cancelled save leaves no file behind.

#include "writers/writers.h"

#include "display/display_state.h"
#include "input/get_key.h"
#include "readers/targa_expand.h"
#include "shell/dos_calls.h"
#include "shell/entry.h"
#include "shell/menu_flags.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "shell/paths.h"
#include "shell/work.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

save_record save;

namespace {

constexpr uint16_t least_free_memory = 5000;
constexpr uint8_t work_all_but_list = work_all & ~work_file_list;
constexpr uint8_t normal_files = 0;

// The name the file being written takes when it is complete.
char output_name[save_base_size];

void release_work_buffer() {
    free_memory(save.work_buffer);
    save.work_buffer = nullptr;
    save.work_size = 0;
}

// An output file still open is an unfinished one: deleting its name before the close calls it
// off, and the name keeps what it held.
void discard_output() {
    if (save.output_file == 0) return;
    delete_file(output_name);
    close_file(save.output_file);
    save.output_file = 0;
}

// The attributes of the normal file of that name, or -1 when there is none.  The search record
// lies in the work buffer when one is held (it may have taken the whole near heap), otherwise
// in a block of its own.
int16_t file_attributes(const char* name) {
    void* block = save.work_buffer;
    void* own = nullptr;
    if (!block || save.work_size < sizeof(find_record))
        block = own = get_memory(sizeof(find_record));
    if (!block) return -1;
    auto* record = static_cast<find_record*>(block);
    int16_t found = find_first(name, normal_files, record) ? record->attribute : -1;
    free_memory(own);
    return found;
}

bool file_exists(const char* name) {
    return file_attributes(name) >= 0;
}

} // namespace

// The complete file takes its name as it is closed: a write that failed keeps it from doing so.
int16_t complete_output() {
    if (save.output_file == 0) return 0;
    bool closed = close_file(save.output_file);
    save.output_file = 0;
    return closed ? 0 : result_file_error;
}

namespace {

// Cuts the extension (three characters at most) and appends "." and `extension`: false when
// that would not fit the name buffer (the name keeps no extension then).
bool give_extension(char* name, const char* extension) {
    if (char* ext = const_cast<char*>(ext_of(name))) ext[-1] = 0;
    if (std::strlen(name) + 1 + std::strlen(extension) >= save_base_size) return false;
    append_text(name, save_base_size, ".");
    append_text(name, save_base_size, extension);
    return true;
}

// The typed name, in the picture directory unless /d is on, with "." and the extension when it
// has no dot: false, leaving the name as it was, when that would not fit the name buffer.
bool take_typed_name(char* name, const char* typed, const char* extension) {
    const char* directory = options.default_dir ? "" : entry.picture_dir;
    bool dotted = std::strchr(typed, '.') != nullptr;
    size_t length =
        std::strlen(directory) + std::strlen(typed) + (dotted ? 0 : 1 + std::strlen(extension));
    if (length >= save_base_size) return false;
    join_strings(name, {directory, typed});
    if (!dotted) join_strings(name + std::strlen(name), {".", extension});
    return true;
}

uint8_t answer_key(int16_t answer) {
    return uint8_t(answer & 0xFF);
}

int16_t answer_box(int16_t answer) {
    return int16_t(answer >> 8 & 0xFF);
}

} // namespace

int16_t take_work_buffer(uint16_t limit) {
    save.buffered_used = 0;
    uint16_t free = near_free_memory();
    if (free < least_free_memory) return result_no_memory;
    uint16_t size = limit != 0 && limit < free ? limit : free;
    release_work_buffer();
    register_release(work_save, release_work_buffer);
    save.work_buffer = static_cast<uint8_t*>(get_memory(size));
    if (!save.work_buffer) return result_no_memory;
    save.work_size = size;
    return 0;
}

int16_t begin_save(char* name, const char* extension, uint16_t limit) {
    int16_t result = take_work_buffer(limit);
    if (result != 0) return result;
    result = choose_output_name(name, extension);
    if (result == result_esc) close_all_boxes();
    return result;
}

int16_t choose_output_name(char* name, const char* extension) {
    bool too_long = !give_extension(name, extension);
    join_strings(save.message, {"Do you want to convert to ", extension, "? "});
    if (answer_key(ask_yes_no(box_row, 0, save.message)) != 'Y') return result_esc;

    // The Targa expansion writes a copy of the file it reads: its own name is never taken.
    char input_name[save_base_size] = {};
    if (targa_expand.request) copy_text(input_name, sizeof input_name, name);
    int16_t round_boxes[2] = {0, 0}; // the boxes of the last round of the dialog
    for (;;) {
        bool same = input_name[0] && strcasecmp(name, input_name) == 0;
        if (!too_long && !same && !file_exists(name)) return 0;
        for (int16_t handle : round_boxes)
            close_box(handle);
        if (too_long || same) {
            if (too_long)
                join_strings(save.message, {"Filespec too long"});
            else
                join_strings(save.message, {name, " exists. Must be different."});
            round_boxes[0] = show_box(int16_t(box_row + 1), 0, save.message);
        } else {
            join_strings(save.message, {name, " ", "exists. Change name?  "});
            int16_t answer = ask_yes_no(int16_t(box_row + 1), 0, save.message);
            round_boxes[0] = answer_box(answer);
            if (answer_key(answer) == key_esc) return result_esc;
            if (answer_key(answer) == 'N') return 0;
        }
        auto width = int16_t(std::strlen(save.message) + 24);
        round_boxes[1] = open_box(int16_t(box_row + 2), 0, int16_t(box_row + 3), width);
        if (round_boxes[1]) box_text(int16_t(box_row + 2), 0, "New filename ?             ");
        set_cursor(uint8_t(box_row + 2), 15);
        char typed[typed_name_limit + 1];
        if (read_line(typed, box_text_colour(), typed_name_limit) == result_esc) return result_esc;
        too_long = !take_typed_name(name, typed, extension);
    }
}

void packing_notice(const char* label) {
    close_all_boxes();
    join_strings(save.message, {"Packing data into ", label, " format"});
    show_box(box_row, 0, save.message);
    show_box(int16_t(box_row + 1), 0, "Please stand by.");
    wait_milliseconds(1000);
    close_all_boxes();
}

int16_t create_output(const char* name) {
    discard_output();
    copy_text(output_name, sizeof output_name, name);
    register_release(work_save, discard_output);
    save.output_file = open_file(output_name, 1);
    return save.output_file ? 0 : result_no_output;
}

int32_t write_buffered(const uint8_t* bytes, uint16_t count, int16_t flush, uint16_t limit) {
    if (!save.buffered_used) {
        save.buffered_used = 1;
        save.fill = 0;
    }
    uint16_t usable = limit != 0 && limit < save.work_size ? limit : save.work_size;
    int32_t written = 0;
    auto put = [&](const uint8_t* from, uint16_t n) {
        if (n == 0) return true;
        if (write_file(save.output_file, from, n) != n) return false;
        written += n;
        return true;
    };
    if (flush || uint32_t(save.fill) + count > usable) {
        if (!put(save.work_buffer, save.fill)) return result_file_error;
        save.fill = 0;
    }
    if (count > usable) return put(bytes, count) ? written : result_file_error;
    if (count) std::memcpy(save.work_buffer + save.fill, bytes, count);
    save.fill = uint16_t(save.fill + count);
    return written;
}

int16_t put_output(const void* bytes, uint16_t count, uint16_t limit) {
    return write_buffered(static_cast<const uint8_t*>(bytes), count, 0, limit) < 0
               ? result_file_error
               : 0;
}

int16_t flush_output() {
    return write_buffered(nullptr, 0, 1, save.work_size) < 0 ? result_file_error : 0;
}

int16_t ask_writer_question(int16_t row_offset, const char* prompt) {
    uint8_t key = answer_key(ask_yes_no(int16_t(box_row + row_offset), 0, prompt));
    if (key == key_esc) {
        close_all_boxes();
        return result_esc;
    }
    return key == 'Y' ? 1 : 0;
}

int16_t settle_output(int16_t result) {
    if (result < 0 || result == result_esc) {
        discard_output();
        return result;
    }
    int16_t finished = complete_output();
    return finished != 0 ? finished : result;
}

int16_t ask_true_colour(int16_t row_offset, const char* prompt) {
    if (display_state.kind == 1) return ask_writer_question(row_offset, prompt);
    return display_state.kind > 1 ? 1 : 0;
}

void report_save(int16_t result, const char* name) {
    result = settle_output(result);
    if (result != result_esc) {
        save.message[0] = 0;
        if (result >= 0) {
            join_strings(save.message, {"File saved as", " ", name});
            menu_flags.dir_changed = true;
        } else if (result == result_no_memory) {
            join_strings(save.message, {"Not enough memory"});
        } else if (result == result_no_output) {
            join_strings(save.message, {"Can't open ", name});
        } else if (result == result_file_error) {
            join_strings(save.message, {"File error, disk probably full"});
        }
        if (save.message[0]) show_box(box_row, 0, save.message);
        show_box(int16_t(box_row + 1), 0, "Press Enter to continue");
        if (result < 0 && get_key(key_wait) == 0) get_key(key_wait);
    }
    release_work(work_all_but_list);
}

void refuse_save(int16_t result, const char* name) {
    release_work(work_all_but_list);
    char message[message_size];
    show_box(box_row, 0, error_message(result, name, message));
    report_save(result, name);
}

bool refuse_direct_colours(const char* name) {
    release_work(work_all_but_list);
    if (display_state.bytes_pp <= 1) return false;
    refuse_save(result_not_supported, name);
    return true;
}

bool picture_area_empty() {
    shown_area a = picture_area();
    return a.width == 0 || a.rows == 0;
}

void reset_writers() {
    register_targa_expansion();
    reset_boxes();
    save = save_record{};
    output_name[0] = 0;
}
