// The Targa writer: the picture on the screen as a true-colour Targa file of 16 or 24 bits a
// pixel, plain or run-length packed, bottom row first; palette indexes become the colours the
// screen shows for them.  And the expansion of a packed Targa file into a plain 16-bit copy,
// which the Targa reader's decode pass hands its rows to.

#include "writers/writers.h"

#include "display/display_state.h"
#include "display/picture_info.h"
#include "display/screen_messages.h"
#include "readers/decode_loop.h"
#include "readers/targa.h"
#include "readers/targa_expand.h"
#include "readers/targa_records.h"
#include "shell/dos_calls.h"
#include "shell/entry.h"
#include "shell/line_buffer.h"
#include "shell/messages.h"
#include "shell/paths.h"
#include "shell/work.h"
#include "truecolour/convert.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

constexpr uint16_t targa_work_limit = 20000;
// A packet's header byte holds its pixel count less one, so the longest packet is one pixel more
// than the mask.
constexpr uint16_t targa_longest_packet = targa_count_mask + 1;

bool same_pixel(const uint8_t* a, const uint8_t* b, uint16_t size) {
    return std::memcmp(a, b, size) == 0;
}

// Packs a row of `width` pixels of `size` bytes into `out`: runs of one pixel, raw packets of
// pixels each unlike the one before it.  The bytes packed.
uint32_t pack_row(const uint8_t* row, uint16_t width, uint16_t size, uint8_t* out) {
    uint8_t* o = out;
    for (uint16_t at = 0; at < width;) {
        const uint8_t* v = row + uint32_t(at) * size;
        uint16_t n = 1;
        // The last pixel of a row has no neighbour to match and becomes a raw packet of one.
        bool run = at + 1 < width && same_pixel(v, v + size, size);
        if (run) {
            while (at + n < width && n < targa_longest_packet &&
                   same_pixel(v, v + uint32_t(n) * size, size))
                ++n;
        } else {
            // A raw packet ends once the next pixel equals its last one, so it keeps the first of
            // the equal pixels: A B B B packs as raw A B, then a run of two B.
            while (at + n < width && n < targa_longest_packet &&
                   !same_pixel(v + uint32_t(n - 1) * size, v + uint32_t(n) * size, size))
                ++n;
        }
        *o++ = uint8_t((run ? targa_run : 0) | (n - 1));
        uint32_t bytes = uint32_t(run ? 1 : n) * size;
        std::memcpy(o, v, bytes);
        o += bytes;
        at = uint16_t(at + n);
    }
    return uint32_t(o - out);
}

int16_t write_rows(uint16_t width, uint16_t rows, bool deep, bool packed) {
    source_desc_record& s = picture_info.source_desc;
    s.current_row = uint16_t(s.current_row + rows - 1);
    s.row_step = -1;
    uint16_t size = deep ? 3 : 2;
    std::vector<uint8_t> out(packed ? uint32_t(width) * (size + 1) : 0);
    for (uint16_t r = 0; r < rows; ++r) {
        int16_t bytes = next_screen_row(deep ? class_rgb24 : class_rgb15, blue_first);
        if (bytes < 0) return bytes;
        if (!packed) {
            if (put_output(line_buffer, uint16_t(bytes), save.work_size) < 0)
                return result_file_error;
            continue;
        }
        uint32_t n = pack_row(line_buffer, width, size, out.data());
        if (put_output(out.data(), uint16_t(n), save.work_size) < 0) return result_file_error;
    }
    return 0;
}

int16_t save_targa(char* name) {
    int16_t result = begin_save(name, "TGA", targa_work_limit);
    if (result != 0) return result;
    int16_t deep = ask_writer_question(3, "Do you want a Targa 24 file? ");
    // ESC gives 27, which would count as a yes below, so it is tested before the answer is used.
    if (deep == result_esc) return deep;
    int16_t packed = ask_writer_question(4, "Do you want a compressed file? ");
    if (packed == result_esc) return packed;
    join_strings(save.format_label, {"Targa ", deep ? "24" : "16", packed ? " compressed" : ""});
    packing_notice(save.format_label);
    // The size is taken after this call because 16-colour modes widen the row to whole bytes: left
    // 3 and width 10 give a width of 16.
    screen_source();
    uint16_t width = picture_info.source_desc.width;
    uint16_t rows = picture_info.source_desc.height;

    // The file is made only after the questions, so ESC leaves none behind.
    result = create_output(name);
    if (result != 0) return result;
    // Fields left at zero mean no colour map and a bottom-left origin, which matches the row order
    // of write_rows.
    targa_header_record h{};
    h.image_type = uint8_t(targa_true_colour + (packed ? targa_packed : 0));
    put_le16(h.width, width);
    put_le16(h.height, rows);
    h.depth = deep ? 24 : 16;
    if (put_output(&h, sizeof h, save.work_size) < 0) return result_file_error;
    result = write_rows(width, rows, deep != 0, packed != 0);
    if (result != 0) return result;
    // The last rows may still be in the work buffer and must reach the file before report_save
    // gives it its name.
    return flush_output();
}

} // namespace

// The caller gets 0 even after a failure or ESC, as report_save takes the result.
int16_t write_targa(char* name) {
    release_work(work_all & ~work_file_list);
    report_save(save_targa(name), name);
    return 0;
}

// ---- the expansion of a packed file ("E") --------------------------------------------------

namespace {

// The folder a DOS name lies in, as DOS resolves it ("C:P.TGA" in the current folder of C:), and
// the name after it.
bool resolve(const char* path, char* folder, const char*& name) {
    name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == ':') name = p + 1;
    char directory[path_text_size];
    copy_text(directory, std::min<size_t>(sizeof directory, size_t(name - path) + 1), path);
    return full_directory(directory, folder);
}

// Whether two DOS names (relative to the current drive and folder, or not) name one file.
bool same_file(const char* a, const char* b) {
    char fa[path_text_size], fb[path_text_size];
    const char *na, *nb;
    if (!resolve(a, fa, na) || !resolve(b, fb, nb)) return false;
    return std::strcmp(fa, fb) == 0 && strcasecmp(na, nb) == 0;
}

// Every row of the packed file, as 15-bit pixels, into the output file: 0, or -3 when the data
// ended early or a write came back short.
int16_t write_rows() {
    source_desc_record& s = picture_info.source_desc;
    s.row_buffer = line_buffer;
    s.source_class = source_class_of(s.bytes_pp);
    s.first_call = 1;
    s.rows_left = s.height;
    s.colour_mode = 3;
    s.current_row = 0;
    // The pixels stay in the file's order within their rows too, as the descriptor says.
    s.start_column = 0;
    s.column_step = 1;
    mark_image_start();
    auto bytes = uint16_t(s.width * 2);
    while (s.rows_left > 0) {
        if (fetch_row(s) < 0) return result_file_error;
        if (write_file(save.output_file, line_buffer, bytes) != bytes) return result_file_error;
    }
    return 0;
}

// The packed file being read, as a plain copy of 15-bit pixels under a name the user chooses:
// 0, 27 when the name was refused (ESC, or the name of the file being read), -2 for rows too
// wide for the row buffer, -3 for a write that failed (an existing file of that name stays as it
// was), -4 when the output cannot be created.
int16_t expand_targa() {
    source_desc_record& s = picture_info.source_desc;
    if (s.width > line_buffer_size / 2) return result_not_valid;
    targa_header_record h = targa_file_header();
    h.id_length = 0;
    h.colour_map_type = 0;
    h.image_type = targa_true_colour;
    std::memset(h.map_first, 0, sizeof h.map_first);
    std::memset(h.map_length, 0, sizeof h.map_length);
    h.map_entry_bits = 0;
    h.depth = 16;

    char* name = targa_expand.name;
    if (choose_output_name(name, "TGA") == result_esc || same_file(name, entry.current_path)) {
        close_all_boxes();
        return result_esc;
    }
    if (create_output(name) != 0) {
        close_all_boxes();
        return result_no_output;
    }
    char text[message_size];
    show_box(int16_t(box_row + 3), 0,
             join_strings(text, {"Expanding ", base_name(entry.current_path), " into ", name}));
    // DOS writes from the program's memory: the header goes out of the row buffer.
    std::memcpy(line_buffer, &h, sizeof h);
    int16_t result = write_file(save.output_file, line_buffer, sizeof h) == sizeof h
                         ? write_rows()
                         : result_file_error;
    result = settle_output(result);
    if (result < 0) {
        close_all_boxes();
        return result;
    }
    put_message(uint8_t(box_row + 2), 0, box_text_colour(), "Press Enter to continue");
    close_all_boxes();
    return 0;
}

} // namespace

void register_targa_expansion() {
    write_targa_copy = expand_targa;
}
