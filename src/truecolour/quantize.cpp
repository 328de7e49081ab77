#include "truecolour/quantize.h"

#include "display/colour_map.h"
#include "display/display_state.h"
#include "display/palette.h"
#include "display/picture_info.h"
#include "display/put_line.h"
#include "display/row_bytes.h"
#include "display/screen_palette.h"
#include "platform/byte_order.h"
#include "platform/memory.h"
#include "shell/dos_calls.h"
#include "shell/line_buffer.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "shell/work.h"
#include "truecolour/convert.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstring>
#include <new>

uint8_t* colour_lookup = nullptr;
uint16_t colour_lookup_segment = 0;

uint8_t scratch_palette[768];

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

// The distinct colours that occur, in the order they were first met while median_cut marks
// them; as the boxes are split, the colours of each box are kept together (box_colours).  The
// place after the last is written to (and not counted) by every mark of a colour met before.
uint16_t distinct_colours[colour_lookup_size + 1];

struct colour_range {
    uint16_t first;
    uint16_t end;
};

colour_range box_colours[most_boxes];

int component(uint16_t colour, int axis) {
    return colour >> (10 - 5 * axis) & 31;
}

// Moves each bound past the planes that hold no marked colour (in a box without one the low
// bounds come up to the high ones), then counts the marked colours and sets the axis of the largest
// extent and the box colour.  The planes left are those of the bounding box of the box's colours
// (`colours`, which are the marked colours inside its bounds).
void shrink(box_record& box, colour_range colours) {
    span s = span_of(box);
    span marked = {{32, 32, 32}, {-1, -1, -1}};
    for (uint16_t i = colours.first; i < colours.end; ++i)
        for (int a = 0; a < 3; ++a) {
            int v = component(distinct_colours[i], a);
            marked.low[a] = std::min(marked.low[a], v);
            marked.high[a] = std::max(marked.high[a], v);
        }
    auto count = uint16_t(colours.end - colours.first);
    if (count == 0)
        for (int a = 0; a < 3; ++a)
            s.low[a] = std::max(s.low[a], s.high[a]);
    else
        s = marked;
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

// The old box keeps the lower half of its axis, the new box takes the rest, and each its colours.
void split(box_record& old_box, colour_range& old_colours, box_record& new_box,
           colour_range& new_colours) {
    new_box = old_box;
    int a = old_box.axis;
    int middle = (old_box.low[a] / 8 + old_box.high[a] / 8) / 2;
    old_box.high[a] = uint8_t(middle * 8);
    new_box.low[a] = uint8_t((middle + 1) * 8);
    uint16_t* first = distinct_colours + old_colours.first;
    uint16_t* end = distinct_colours + old_colours.end;
    uint16_t* upper =
        std::partition(first, end, [&](uint16_t colour) { return component(colour, a) <= middle; });
    new_colours = {uint16_t(upper - distinct_colours), old_colours.end};
    old_colours.end = new_colours.first;
}

// The 15-bit colour of a row pixel (a little-endian word; bit 15 is not part of it).
uint16_t rgb15_at(const uint8_t* p) {
    return uint16_t(le16(p) & 0x7FFF);
}

// Marks a colour as occurring in `marks` (colour_lookup, passed in: the marks' stores could
// change the pointer itself to the compiler) and lists it after the `distinct` colours met so
// far: 1 when it was not marked yet.  No branch: the colour is put in the list's next place
// either way, and counted only when it is new.
uint16_t mark(uint8_t* marks, uint16_t colour, uint16_t distinct) {
    uint16_t fresh = marks[colour] == 0;
    marks[colour] = 1;
    distinct_colours[distinct] = colour;
    return fresh;
}

// The marks and the list of the colours that occur, and their number.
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
        uint8_t* const marks = colour_lookup;
        const uint8_t* const colours = source.row_buffer;
        for (uint16_t i = 0; i < pixels; ++i)
            distinct = uint16_t(distinct + mark(marks, rgb15_at(colours + i * 2), distinct));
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
        distinct = uint16_t(distinct + mark(colour_lookup, list_colour(colours + i * 3), distinct));
    return distinct;
}

// The entry among `count` entries of `palette` (their numbers in rising order) nearest to a
// lookup colour (8-bit components) among those within 50 of it on every component; 0 when none is.
uint8_t nearest_within(const int colour[3], const uint8_t* entries, int count,
                       const uint8_t* palette) {
    int best = -1;
    uint8_t winner = 0;
    for (int k = 0; k < count; ++k) {
        const uint8_t* entry = palette + entries[k] * 3;
        int d[3];
        bool near = true;
        for (int c = 0; c < 3 && near; ++c) {
            d[c] = colour[c] - entry[c];
            near = d[c] <= near_limit && d[c] >= -near_limit;
        }
        if (!near) continue;
        int sum = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (sum == 0) return entries[k];
        if (best < 0 || sum < best) {
            best = sum;
            winner = entries[k];
        }
    }
    return winner;
}

// The open entries of the lookup (those of box 0 and of no box) are filled one at a time, when
// their colour is first looked up: a picture meets few of them.  Each is the nearest of the
// candidates of its cell, a cube of cell_side entries along each axis, found for the first entry
// of the cell that is looked up.  A cell's candidates are the palette entries within 50 of one of
// its colours on every component, less those farther from every colour of the cell than some
// entry within 50 of all of them is from its farthest colour: such an entry is nearer than the
// dropped one wherever that one is within 50, so the candidates hold the nearest entry, and
// every entry as near, for each colour of the cell.
constexpr int cell_side = 4;

// What one component of a palette entry is to the colours of a cell along that axis: within 50
// of one of them, of all of them, and the least and the most squared difference.
struct component_reach {
    bool some = false;
    bool all = true;
    int least = INT_MAX;
    int most = 0;
};

// The reach of every component value from the cells along an axis, by cell and value.
constexpr int cells_per_axis = 32 / cell_side;
using reach_table = std::array<std::array<component_reach, 256>, cells_per_axis>;

constexpr reach_table reaches = [] {
    reach_table t{};
    for (int cell = 0; cell < cells_per_axis; ++cell)
        for (int value = 0; value < 256; ++value) {
            component_reach& r = t[size_t(cell)][size_t(value)];
            for (int step = 0; step < cell_side; ++step) {
                int d = (cell * cell_side + step) * 8 - value;
                bool near = d <= near_limit && d >= -near_limit;
                r.some = r.some || near;
                r.all = r.all && near;
                r.least = std::min(r.least, d * d);
                r.most = std::max(r.most, d * d);
            }
        }
    return t;
}();

// The cells are found in the order their colours are looked up; the candidates of a cell, once
// found, are `count` entry numbers from `first` in the pool of the fill.
constexpr int cell_count = cells_per_axis * cells_per_axis * cells_per_axis;

struct cell_record {
    uint8_t found;
    uint8_t one; // a single candidate, within 50 of every colour of the cell
    uint16_t count;
    uint32_t first;
};

// A set of palette entries, a bit each.
constexpr int set_words = most_boxes / 64;
using entry_set = std::array<uint64_t, set_words>;

// While a lookup waits for its open entries (`waiting`): the palette they are filled from, the
// cells whose candidates are found, the open entries given their value so far (a bit each), and,
// by axis and cell along it, the entries within 50 on that component of a colour of the cell
// once they are needed (`reaching_found`).
struct lookup_fill {
    bool waiting = false;
    int entries = 0;
    uint8_t palette[most_boxes * 3] = {};
    cell_record cells[cell_count] = {};
    uint32_t pooled = 0;
    uint8_t pool[cell_count * most_boxes] = {};
    uint64_t given[colour_lookup_size / 64] = {};
    uint8_t reaching_found[3][cells_per_axis] = {};
    entry_set reaching[3][cells_per_axis] = {};
};

lookup_fill fill;

// The entries within 50 on the component of `axis` of a colour of the cells at `cell` along it.
const entry_set& reaching(int axis, int cell) {
    entry_set& set = fill.reaching[axis][cell];
    if (fill.reaching_found[axis][cell]) return set;
    fill.reaching_found[axis][cell] = 1;
    set = {};
    for (int e = 0; e < fill.entries; ++e)
        if (reaches[size_t(cell)][fill.palette[e * 3 + axis]].some)
            set[size_t(e / 64)] |= uint64_t(1) << (e % 64);
    return set;
}

// The candidates of the cell whose first colour is `first` among the entries of the fill's
// palette into `candidates`, in rising order; their number.  `covered`: one of them is within 50
// of every colour of the cell (so that a single candidate is the nearest entry for all of them).
int cell_candidates(const int first[3], uint8_t* candidates, bool& covered) {
    const entry_set& red = reaching(0, first[0] / cell_side);
    const entry_set& green = reaching(1, first[1] / cell_side);
    const entry_set& blue = reaching(2, first[2] / cell_side);
    int least[most_boxes];
    int bound = INT_MAX; // the farthest distance of the best entry within 50 of the whole cell
    int kept = 0;
    for (size_t w = 0; w < set_words; ++w)
        for (uint64_t near = red[w] & green[w] & blue[w]; near; near &= near - 1) {
            int e = int(w) * 64 + std::countr_zero(near);
            bool all = true;
            int low = 0;
            int high = 0;
            for (int c = 0; c < 3; ++c) {
                const component_reach& r =
                    reaches[size_t(first[c] / cell_side)][fill.palette[e * 3 + c]];
                all = all && r.all;
                low += r.least;
                high += r.most;
            }
            if (all) bound = std::min(bound, high);
            least[kept] = low;
            candidates[kept++] = uint8_t(e);
        }
    int survivors = 0;
    for (int k = 0; k < kept; ++k)
        if (least[k] <= bound) candidates[survivors++] = candidates[k];
    covered = bound != INT_MAX;
    return survivors;
}

// Whether the lookup entry of a colour, open when the fill began, has been given its value.
bool entry_given(uint16_t colour) {
    return fill.given[colour / 64] >> (colour % 64) & 1;
}

// The value of a lookup entry that was open when the fill began and has not been given one yet:
// the nearest of its cell's candidates, kept in the lookup.
uint8_t open_entry(uint16_t colour) {
    fill.given[colour / 64] |= uint64_t(1) << (colour % 64);
    static_assert(cell_side == 4 && cells_per_axis == 8); // the top three bits of each component
    cell_record& cell =
        fill.cells[(colour >> 6 & 0x1C0) | (colour >> 4 & 0x38) | (colour >> 2 & 7)];
    if (!cell.found) {
        const int first[3] = {colour >> 10 & 0x1C, colour >> 5 & 0x1C, colour & 0x1C};
        bool covered = false;
        int count = cell_candidates(first, fill.pool + fill.pooled, covered);
        cell = {1, uint8_t(count == 1 && covered), uint16_t(count), fill.pooled};
        fill.pooled += uint32_t(count);
    }
    if (cell.count == 0) return 0; // nothing within 50: the entry stays 0
    const uint8_t* candidates = fill.pool + cell.first;
    const int wanted[3] = {(colour >> 10) * 8, (colour >> 5 & 31) * 8, (colour & 31) * 8};
    uint8_t index =
        cell.one ? candidates[0] : nearest_within(wanted, candidates, cell.count, fill.palette);
    colour_lookup[colour] = index;
    return index;
}

void fill_lookup(const box_record* boxes, int k) {
    std::memset(colour_lookup, 0, colour_lookup_size);
    for (int b = 1; b < k; ++b) // box 0 leaves its entries 0
        walk(span_of(boxes[b]), [&](int i) {
            colour_lookup[i] = uint8_t(b);
            return false;
        });
    fill_nearest(scratch_palette, k);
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
    fill.waiting = false;
    return true;
}

void release_colour_lookup() {
    if (!colour_lookup) return;
    dos_free(colour_lookup_segment);
    colour_lookup = nullptr;
    colour_lookup_segment = 0;
    fill.waiting = false;
}

void fill_nearest(const uint8_t* palette, int entries) {
    fill.entries = std::clamp(entries, 0, int(most_boxes));
    std::memcpy(fill.palette, palette, size_t(fill.entries) * 3);
    std::memset(fill.cells, 0, sizeof fill.cells);
    fill.pooled = 0;
    std::memset(fill.given, 0, sizeof fill.given);
    std::memset(fill.reaching_found, 0, sizeof fill.reaching_found);
    fill.waiting = colour_lookup != nullptr;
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
    box_colours[0] = {0, distinct};
    shrink(boxes[0], box_colours[0]);

    int k = std::min<int>(distinct, n);
    for (int j = 1; j < k; ++j) {
        int chosen = 0;
        for (int b = 1; b < j; ++b)
            if (boxes[b].count > boxes[chosen].count) chosen = b;
        split(boxes[chosen], box_colours[chosen], boxes[j], box_colours[j]);
        shrink(boxes[chosen], box_colours[chosen]);
        shrink(boxes[j], box_colours[j]);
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

// lookup_row reads and writes several pixels of a row as one word, lowest address lowest.
static_assert(std::endian::native == std::endian::little);

void lookup_row(uint8_t* row, uint16_t count) {
    count = std::min<uint16_t>(count, line_buffer_size / 2);
    if (!colour_lookup) {
        std::memset(row, 0, count);
        return;
    }
    const uint8_t* lookup = colour_lookup;
    const bool waiting = fill.waiting;
    // The entry of a colour; a zero entry may be one still open.
    auto entry_of = [&](uint16_t colour) __attribute__((always_inline)) {
        uint8_t index = lookup[colour];
        if (index == 0 && waiting && !entry_given(colour)) index = open_entry(colour);
        return index;
    };
    constexpr uint64_t low_bytes = row_bytes::low_bits;
    constexpr uint64_t top_bits = low_bytes << 7;
    // Eight pixels a step, read as two words and put back as one: the entries of pixels i to i + 7
    // land below the colours of the pixels after them (for i of 8 or more, i + 8 <= 2 * i), and
    // the first step has read its colours before it writes.  The eight entries are read at once;
    // only a step with a zero among them looks at those again (an open entry is filled then, and a
    // colour met twice in the step reads the entry the first one was given).
    uint16_t i = 0;
    for (; i + 8 <= count; i = uint16_t(i + 8)) {
        uint16_t colours[8];
        std::memcpy(colours, row + i * 2, sizeof colours);
        uint64_t entries = 0; // byte k: the entry of pixel i + k
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k)
            entries |= uint64_t(lookup[colours[k] & 0x7FFF]) << (k * 8);
        if ((entries - low_bytes) & ~entries & top_bits) { // a zero byte
            for (int k = 0; k < 8; ++k)
                if (!(entries >> (k * 8) & 0xFF))
                    entries |= uint64_t(entry_of(colours[k] & 0x7FFF)) << (k * 8);
        }
        std::memcpy(row + i, &entries, sizeof entries);
    }
    for (; i < count; ++i)
        row[i] = entry_of(rgb15_at(row + i * 2));
}

void reset_quantize() {
    colour_lookup = nullptr;
    colour_lookup_segment = 0;
    fill.waiting = false;
}
