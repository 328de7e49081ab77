/*
 * Releases working resources by bit mask. Owners add routines to a table with register_release,
 * and release_work runs those of each set bit; the two picture file rows are there from the start.
 */
#include "shell/work.h"

#include "platform/interrupts.h"
#include "shell/dos_calls.h"

#include <array>

uint16_t picture_file = 0;
int16_t reader_paused = 0;

namespace {

struct release_row {
    uint8_t bit;
    release_routine release;
};

void close_picture_file() {
    // Both picture file bits lead here, so a mask with both calls this twice; the zeroed handle
    // makes the second call do nothing.
    if (picture_file == 0) return;
    close_file(picture_file);
    picture_file = 0;
}

constexpr size_t own_rows = 2;
std::array<release_row, own_rows + 16> rows = {{
    {work_picture_file, close_picture_file},
    {work_picture_file_too, close_picture_file},
}};
size_t row_count = own_rows;

} // namespace

void register_release(uint8_t bit, release_routine release) {
    for (size_t i = 0; i < row_count; ++i)
        if (rows[i].bit == bit && rows[i].release == release) return;
    // Repeats have already returned, so they succeed even when the table is full.
    if (row_count == rows.size()) throw pc::machine_fault{"register_release: no room left"};
    rows[row_count++] = {bit, release};
}

void release_work(uint8_t mask) {
    // A paused reader still needs its file and tables: FFh shrinks to 02h, and 20h to nothing.
    if (reader_paused) mask &= work_save;
    for (uint8_t bit : {work_input_buffer, work_save, work_lzw_tables, work_gif_comment,
                        work_file_list, work_picture_file, work_picture_file_too, work_frame}) {
        if (!(mask & bit)) continue;
        for (size_t i = 0; i < row_count; ++i)
            if (rows[i].bit == bit) rows[i].release();
    }
}

void reset_work() {
    picture_file = 0;
    reader_paused = 0;
}
