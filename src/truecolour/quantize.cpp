#include "truecolour/quantize.h"

#include "display/display_state.h"
#include "display/palette.h"
#include "display/put_line.h"
#include "platform/memory.h"
#include "readers/picture_info.h"
#include "shell/dos_calls.h"
#include "shell/line_buffer.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "shell/screen_palette.h"
#include "shell/work.h"
#include "truecolour/colour_map.h"
#include "truecolour/convert.h"
#include "truecolour/palette_map.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

uint8_t* colour_lookup = nullptr;
uint16_t colour_lookup_segment = 0;

namespace {

constexpr uint16_t lookup_paragraphs = uint16_t(colour_lookup_size / 16);
constexpr int16_t most_boxes = 256;
constexpr int near_limit = 50;

// One box of the colour space; bounds and colour are 8-bit values with the low three bits of
// the bounds zero.
struct [[gnu::packed]] box_record {
    uint8_t low[3];
    uint8_t high[3];
    uint8_t colour[3]; // (low + high) div 2 per component
    uint8_t axis;      // the axis of the largest extent: 0 red, 1 green, 2 blue
    uint16_t count;    // distinct colours in the box
};

static_assert(sizeof(box_record) == 12);
static_assert(offsetof(box_record, low) == 0);
static_assert(offsetof(box_record, high) == 3);
static_assert(offsetof(box_record, colour) == 6);
static_assert(offsetof(box_record, axis) == 9);
static_assert(offsetof(box_record, count) == 10);

// A box's bounds in 5-bit units, component by component.
struct span {
    int low[3];
    int high[3];
};

span span_of(const box_record& box) {
    span s;
    for (int c = 0; c < 3; ++c) {
        s.low[c] = box.low[c] / 8;
        s.high[c] = box.high[c] / 8;
    }
    return s;
}

int lookup_index(const int v[3]) {
    return v[0] << 10 | v[1] << 5 | v[2];
}

// Calls visit(index) for every lookup entry inside the span, red slowest and blue fastest; a
// visit that returns true ends the walk (and the result is true).
template <typename visitor>
bool walk(const span& s, visitor visit) {
    int v[3];
    for (v[0] = s.low[0]; v[0] <= s.high[0]; ++v[0])
        for (v[1] = s.low[1]; v[1] <= s.high[1]; ++v[1])
            for (v[2] = s.low[2]; v[2] <= s.high[2]; ++v[2])
                if (visit(lookup_index(v))) return true;
    return false;
}

bool plane_empty(span s, int axis, int value) {
    s.low[axis] = s.high[axis] = value;
    return !walk(s, [](int i) { return colour_lookup[i] != 0; });
}

// Moves each bound past the planes that hold no marked colour, then counts the marked colours
// and sets the axis of the largest extent and the box colour.
void shrink(box_record& box) {
    span s = span_of(box);
    for (int a = 0; a < 3; ++a) {
        while (s.low[a] < s.high[a] && plane_empty(s, a, s.low[a]))
            ++s.low[a];
        while (s.high[a] > s.low[a] && plane_empty(s, a, s.high[a]))
            --s.high[a];
    }
    uint16_t count = 0;
    walk(s, [&](int i) {
        if (colour_lookup[i]) ++count;
        return false;
    });
    box.count = count;
    int widest = -1;
    for (int a = 0; a < 3; ++a) {
        box.low[a] = uint8_t(s.low[a] * 8);
        box.high[a] = uint8_t(s.high[a] * 8);
        box.colour[a] = uint8_t((box.low[a] + box.high[a]) / 2);
        int extent = s.high[a] - s.low[a] + 1;
        if (extent > widest) {
            widest = extent;
            box.axis = uint8_t(a);
        }
    }
}

// The old box keeps the lower half of its axis, the new box takes the rest.
void split(box_record& old_box, box_record& new_box) {
    new_box = old_box;
    int a = old_box.axis;
    int middle = (old_box.low[a] / 8 + old_box.high[a] / 8) / 2;
    old_box.high[a] = uint8_t(middle * 8);
    new_box.low[a] = uint8_t((middle + 1) * 8);
}

// The 15-bit colour of a row pixel (a little-endian word; bit 15 is not part of it).
uint16_t rgb15_at(const uint8_t* p) {
    return uint16_t((p[0] | p[1] << 8) & 0x7FFF);
}

// Marks a colour as occurring: 1 when it was not marked yet.
uint16_t mark(uint16_t colour) {
    if (colour_lookup[colour]) return 0;
    colour_lookup[colour] = 1;
    return 1;
}

// The marks of the colours that occur, and their number.
uint16_t mark_picture(fetch_end rows_end) {
    source_desc_record& source = picture_info.source_desc;
    int32_t position = picture_file ? seek_file(picture_file, 0, 1) : -1;
    uint16_t distinct = 0;
    for (uint16_t row = 0; row < picture_info.height; ++row) {
        // The row as 15-bit values: as many as the conversion delivered.
        int16_t length = fetch_row(source);
        if (fetch_ends(rows_end, length)) break;
        uint16_t pixels =
            std::min<uint16_t>(picture_info.width, uint16_t(std::max<int16_t>(length, 0) / 2));
        for (uint16_t i = 0; i < pixels; ++i)
            distinct = uint16_t(distinct + mark(rgb15_at(source.row_buffer + i * 2)));
    }
    if (position >= 0) seek_file(picture_file, position, 0);
    return distinct;
}

uint16_t list_colour(const uint8_t* c) {
    return uint16_t((c[0] & 0xF8) << 7 | (c[1] & 0xF8) << 2 | c[2] >> 3);
}

uint16_t mark_list(const uint8_t* colours, int16_t count) {
    uint16_t distinct = 0;
    for (int16_t i = 0; i < count; ++i)
        distinct = uint16_t(distinct + mark(list_colour(colours + i * 3)));
    return distinct;
}

// The palette entry nearest to a lookup entry's colour among those within 50 of it on every
// component; 0 when none is.
uint8_t nearest_within(int index, const uint8_t* palette, int entries) {
    const int colour[3] = {(index >> 10 & 31) * 8, (index >> 5 & 31) * 8, (index & 31) * 8};
    int best = -1;
    uint8_t winner = 0;
    for (int e = 0; e < entries; ++e) {
        const uint8_t* p = palette + e * 3;
        int sum = 0;
        bool near = true;
        for (int c = 0; c < 3 && near; ++c) {
            int d = colour[c] - p[c];
            near = d <= near_limit && d >= -near_limit;
            sum += d * d;
        }
        if (!near) continue;
        if (sum == 0) return uint8_t(e);
        if (best < 0 || sum < best) {
            best = sum;
            winner = uint8_t(e);
        }
    }
    return winner;
}

void fill_lookup(const box_record* boxes, int k) {
    std::memset(colour_lookup, 0, colour_lookup_size);
    for (int b = 0; b < k; ++b)
        walk(span_of(boxes[b]), [&](int i) {
            colour_lookup[i] = uint8_t(b);
            return false;
        });
    for (int i = 0; i < int(colour_lookup_size); ++i)
        if (colour_lookup[i] == 0) colour_lookup[i] = nearest_within(i, scratch_palette, k);
}

bool encloses(const box_record& box, const uint8_t* colour) {
    for (int c = 0; c < 3; ++c) {
        uint8_t v = uint8_t(colour[c] & 0xF8);
        if (v < box.low[c] || v > box.high[c]) return false;
    }
    return true;
}

void map_list(const box_record* boxes, int k, const uint8_t* colours, int16_t count) {
    for (int16_t i = 0; i < count; ++i) {
        pixel_map[i] = 0;
        for (int b = 0; b < k; ++b)
            if (encloses(boxes[b], colours + i * 3)) {
                pixel_map[i] = uint8_t(b);
                break;
            }
    }
}

bool colour_before(const box_record& a, const box_record& b) {
    return std::lexicographical_compare(a.colour, a.colour + 3, b.colour, b.colour + 3);
}

} // namespace

bool hold_colour_lookup() {
    if (colour_lookup) return true;
    uint16_t segment = 0;
    if (dos_allocate(lookup_paragraphs, segment) != 0) return false;
    colour_lookup_segment = segment;
    colour_lookup = pc::memory_view(pc::linear(segment, 0), colour_lookup_size);
    return true;
}

void release_colour_lookup() {
    if (!colour_lookup) return;
    dos_free(colour_lookup_segment);
    colour_lookup = nullptr;
    colour_lookup_segment = 0;
}

int16_t median_cut(int16_t count, int16_t n, const uint8_t* colours, int16_t picture,
                   fetch_end rows_end) {
    n = std::clamp<int16_t>(n, 1, most_boxes);
    count = std::clamp<int16_t>(count, 0, 256);
    void* block = get_memory(uint16_t(n * sizeof(box_record)));
    if (!block) return result_no_memory;
    auto* boxes = static_cast<box_record*>(block);
    for (int16_t b = 0; b < n; ++b)
        new (boxes + b) box_record{{0, 0, 0}, {255, 255, 255}, {0, 0, 0}, 0, 0};
    if (!hold_colour_lookup()) {
        free_memory(block);
        return 0;
    }

    std::memset(colour_lookup, 0, colour_lookup_size);
    uint16_t distinct = picture ? mark_picture(rows_end) : mark_list(colours, count);
    boxes[0].count = distinct;
    shrink(boxes[0]);

    int k = std::min<int>(distinct, n);
    for (int j = 1; j < k; ++j) {
        int chosen = 0;
        for (int b = 1; b < j; ++b)
            if (boxes[b].count > boxes[chosen].count) chosen = b;
        split(boxes[chosen], boxes[j]);
        shrink(boxes[chosen]);
        shrink(boxes[j]);
    }
    std::sort(boxes, boxes + k, colour_before);
    for (int b = 0; b < k; ++b)
        std::memcpy(scratch_palette + b * 3, boxes[b].colour, 3);

    if (picture) {
        fill_lookup(boxes, k);
    } else {
        map_list(boxes, k, colours, count);
        release_colour_lookup();
    }
    picture_info.colours = uint16_t(n);
    free_memory(block);
    return int16_t(k);
}

int16_t quantize_picture(fetch_end rows_end) {
    source_desc_record& source = picture_info.source_desc;
    source.colour_mode = 3;
    source.palette_ref = working_palette;
    int16_t k = median_cut(0, options.color256 ? 256 : 16, nullptr, 1, rows_end);
    contrast_index = find_extremes(scratch_palette);
    if (k > 0) std::memcpy(working_palette, scratch_palette, size_t(k) * 3);
    if (!display_state.dac)
        for (int i = 0; i < 16; ++i)
            ega_registers[i] = ega_value(working_palette + i * 3);
    picture_info.load_palette = 1;
    if (!banks.frame_mode) load_palette(working_palette);
    source.first_call = 1;
    source.rows_left = picture_info.height;
    return 1;
}

void lookup_row(uint8_t* row, uint16_t count) {
    count = std::min<uint16_t>(count, line_buffer_size / 2);
    for (uint16_t i = 0; i < count; ++i)
        row[i] = colour_lookup ? colour_lookup[rgb15_at(row + i * 2)] : 0;
}

void reset_quantize() {
    colour_lookup = nullptr;
    colour_lookup_segment = 0;
}
