/*
 * Routes decoded rows to one of two places: the own-size picture sink when one is set, otherwise
 * the line drawing of the display code at the segment and flag held in `row_sink`. A decode pass
 * calls start_rows first, then emits its rows; emit_row also polls the keyboard after each one.
 */
#include "readers/row_sink.h"

#include "display/placement.h"
#include "display/plane_lines.h"
#include "display/put_line.h"
#include "input/get_key.h"

row_sink_record row_sink;
const own_size_sink* picture_sink = nullptr;

void set_picture_sink(const own_size_sink* sink) {
    picture_sink = sink;
}

void set_row_sink(uint16_t segment, int16_t to_memory) {
    // The flag is worked out here once, so set_picture_sink has to come before this call for the
    // sink to count as memory.
    row_sink = {segment, int16_t(picture_sink ? 1 : to_memory)};
}

void put_sink_rows(uint16_t x, uint16_t y, uint16_t count, int16_t translate, uint16_t rows) {
    if (picture_sink)
        picture_sink->put(x, y, count, translate, rows);
    else
        put_lines(row_sink.segment, x, y, row_sink.to_memory, count, translate, rows);
}

void start_rows(uint16_t segment, int16_t to_memory) {
    set_row_sink(segment, to_memory);
    start_output(to_memory);
}

int16_t emit_row(uint16_t x, uint16_t y, uint16_t count, int16_t translate) {
    if (picture_sink)
        picture_sink->put(x, y, count, translate, 1);
    else
        put_line(row_sink.segment, x, y, row_sink.to_memory, count, translate);
    return get_key(key_poll);
}

// One byte is one pixel here, so `bytes` serves as the pixel count.
int16_t emit_index_row(uint16_t x, uint16_t y, uint16_t bytes, uint16_t) {
    return emit_row(x, y, bytes, 1);
}

void start_plane_rows() {
    if (!picture_sink) start_plane_lines(row_sink.segment, row_sink.to_memory);
}

void put_plane_row(const uint8_t* bits, uint16_t count, uint16_t row, uint8_t plane) {
    if (plane > 3) return;
    if (picture_sink)
        picture_sink->plane_row(bits, count, row, plane);
    else
        put_plane_line(row_sink.segment, row_sink.to_memory, bits, count, row, plane);
}

void end_plane_rows() {
    end_plane_lines(row_sink.to_memory);
}

void reset_row_sink() {
    row_sink = row_sink_record{};
    picture_sink = nullptr;
}
