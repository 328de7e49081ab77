/*
 * Picks the screen mode for the picture in `picture_info` and turns its table entry into drawing
 * state. `choose_mode` returns an entry of `mode_block`, and `apply_mode` copies it into
 * `display_state`, `display` and `banks`. `compute_scale` and `show_name` read the screen size
 * stored there, so they come after it. The select functions change `options` and then apply the
 * selected entry again. Automatic choice and upward steps depend on the heights in `mode_scan`, so
 * `scan_modes` must have run.
 */
#include "display/placement.h"

#include "display/display_state.h"
#include "display/mode_scan.h"
#include "display/picture_info.h"
#include "display/put_line.h"
#include "display/screen_messages.h"
#include "platform/memory.h"
#include "shell/messages.h"
#include "shell/options.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t million = 1000000;
constexpr uint32_t frame_piece = 32768;

struct pixel_size {
    uint8_t bits;
    uint8_t bytes;
};

// Bits and bytes per pixel of the colour classes 0-5.
constexpr pixel_size class_sizes[] = {{4, 1}, {8, 1}, {15, 2}, {16, 2}, {24, 3}, {32, 4}};

// Slot `index` of a list.  A selection from outside the program (a state file, a slide
// script's mode number) may lie outside the ten slots: it is taken to the nearest slot.
const mode_entry& list_entry(const mode_entry* list, int16_t index) {
    // Index 12 reads slot 9 and -1 reads slot 0; the slot reached may still be empty, with width
    // 0.
    return list[std::clamp<int16_t>(index, 0, int16_t(mode_list_slots - 1))];
}

const mode_entry* current_list() {
    return options.color256 ? mode_block.modes256 : mode_block.modes16;
}

// The automatic choice: the first entry that holds the picture; the last used one when an
// empty slot comes first; slot 9 when none of the ten holds it.
const mode_entry* first_holding(const mode_entry* list, uint16_t w, uint16_t h) {
    for (size_t i = 0; i < mode_list_slots; ++i) {
        if (list[i].width == 0) return &list[i > 0 ? i - 1 : 0];
        // The first fit is the smallest only if the list ascends: in the shipped 256-colour list a
        // 700x300 picture passes the 640-wide entries and gets 800x600.
        if (list[i].width >= w && list[i].height >= h) return &list[i];
    }
    return &list[mode_list_slots - 1];
}

// The hi-colour mode of the entry's resolution: the first with that kind, or the first of any
// kind for choice 0 (the list runs from the deepest colours down).
const mode_entry* hi_colour_mode(const mode_entry& entry) {
    for (size_t i = 0; i < mode_list_slots; ++i) {
        const mode_entry& e = mode_block.modes_hi[i];
        if (e.width == entry.width && e.height == entry.height &&
            (options.hicolor == 0 || e.kind == options.hicolor))
            return &e;
    }
    return nullptr;
}

// Numbers 1-10 mean 256 colours, 11-20 mean 16 colours, and higher ones a hi-colour kind. For
// example, 23 gives `hicolor` 2 and index 2: the 256-colour slot whose resolution `hi_colour_mode`
// then looks for.
void explicit_mode(int16_t n) {
    options.color256 = 0;
    if (n < 11) {
        options.hicolor = 1;
        options.color256 = 1;
    } else if (n > 20) {
        options.hicolor = int16_t((n - 1) / 10);
        options.color256 = options.hicolor;
    }
    options.index16 = options.index256 = int16_t((n - 1) % 10);
}

} // namespace

const mode_entry& selected_mode() {
    return options.color256 ? list_entry(mode_block.modes256, options.index256)
                            : list_entry(mode_block.modes16, options.index16);
}

// Besides returning the entry, this can overwrite `options`: a mode number replaces the
// selections, and the automatic choice may clear `color256`.
const mode_entry* choose_mode(int16_t mode_number) {
    uint16_t w = picture_info.width;
    uint16_t h = picture_info.height;
    display.auto16 = 0;
    if (mode_number != 0) explicit_mode(mode_number);

    const mode_entry* entry;
    if (options.lock_res || mode_number != 0) {
        entry = &selected_mode();
    } else if (options.auto_res) {
        // Only height decides the switch to 16 colours: with tallest modes of 480 and 768 lines, a
        // 600-line picture switches, but an 800-line one does not.
        if (options.color256 && h > mode_scan.largest256_h && h <= mode_scan.largest16_h) {
            display.auto16 = 1;
            options.color256 = 0;
        }
        entry = first_holding(current_list(), w, h);
    } else if (options.color256 && display.vga_present) {
        // A picture of up to 320x200 takes slot 0; a larger one takes the selected slot, provided
        // a mode taller than 200 lines exists.
        bool large = mode_scan.tall256 && (w > 320 || h > 200);
        entry = &list_entry(mode_block.modes256, large ? options.index256 : 0);
    } else {
        entry = &list_entry(mode_block.modes16, options.index16);
    }

    source_desc_record& source = picture_info.source_desc;
    if (source.bytes_pp > 1) {
        source.colour_mode = 0;
        if (options.color256 && display.hi_list && options.hicolor != 1) {
            // If no hi-colour mode has this resolution, `colour_mode` stays 0 here and
            // `apply_mode` sets it to 3 for the one-byte mode.
            if (const mode_entry* hi = hi_colour_mode(*entry)) {
                entry = hi;
                display.palette_applicable = 0;
            }
        } else {
            source.colour_mode = 3;
        }
    }
    // `load_dac` needs this flag to write each colour at both DAC entries that such pixels can
    // reach.
    display.packed16 = entry->colors == 16 && entry->planes == 1;
    return entry;
}

void apply_mode(const mode_entry& entry) {
    // A kind beyond the six classes must not index the table; it counts as one bit in one byte.
    pixel_size size =
        entry.kind < std::size(class_sizes) ? class_sizes[entry.kind] : pixel_size{1, 1};
    display_state.kind = entry.kind;
    display_state.bits_pp = size.bits;
    display_state.bytes_pp = size.bytes;
    if (size.bytes > 1) {
        display.text_bright = 0xFF;
        display.text_dark = 0;
        display.palette_applicable = 0;
    }

    display_state.line_bytes = entry.line_bytes;
    display_state.screen_w = entry.width;
    display_state.shown_w = std::min(picture_info.width, entry.width);
    display_state.screen_h = entry.height;

    // Where the entry gives no row count, it follows from memory: 16 units at 640 bytes per line
    // hold 1638 rows.
    uint8_t memory = banks.mem_units;
    if (entry.max_rows != 0)
        display_state.row_limit = entry.max_rows;
    else if (entry.line_bytes != 0)
        display_state.row_limit =
            uint16_t(std::min<uint32_t>(uint32_t(memory) * 65536 / entry.line_bytes, 0xFFFF));
    else
        display_state.row_limit = 0;
    // Bounded by video memory, not screen height, so a 480-line mode can hold a 1000-row picture.
    display_state.shown_h = display_state.rows_held =
        std::min(display_state.row_limit, picture_info.height);

    display_state.planes = entry.planes;
    display_state.dac = entry.dac;
    display_state.odd_bank = banks.odd_bank;
    // Planar 16-colour modes pass with 4 * 4 = 16; packed ones fail with 4 * 1 = 4.
    display_state.whole_bytes = size.bits * entry.planes >= 8;
    display_state.mem_units = memory;
    banks.bank_count = memory;
    display_state.granularity = entry.granularity;
    // A granularity of 0 would make no bank steps: it counts as 64 KB.
    banks.bank_factor = uint8_t(entry.granularity ? 64 / entry.granularity : 1);

    display_state.bios_ax = entry.bios_ax;
    display_state.bios_bx = entry.bios_bx;
    display.bios_cx = entry.bios_cx;
    display.bios_dx = entry.bios_dx;
    display.colors = entry.colors;
    display_state.rgb_order = entry.colors == 321;

    source_desc_record& source = picture_info.source_desc;
    if (source.bytes_pp > 1 && size.bytes == 1) source.colour_mode = 3;
}

// The scale is in millionths, and the smaller ratio wins so that both sides fit: 800x300 on
// 640x480 gives 800000 and 1600000, hence 800000. Small pictures are enlarged in the same way.
int16_t compute_scale() {
    display.scaling = 0;
    display.scale = million;
    uint32_t w = picture_info.width, h = picture_info.height;
    uint32_t sw = display_state.screen_w, sh = display_state.screen_h;
    if (w == 0 || h == 0) return 0;
    // A picture that fits and already fills one side cannot grow, so it stays unscaled.
    if (w <= sw && h <= sh && (w == sw || h == sh)) return 0;
    // The product passes 32 bits from 4295 pixels on, hence the 64-bit step.
    uint32_t sx = uint32_t(uint64_t(sw) * million / w);
    uint32_t sy = uint32_t(uint64_t(sh) * million / h);
    display.scale = std::min(sx, sy);
    display.scaling = 1;
    display.first_row = 1;
    return 1;
}

void show_name(const char* name) {
    uint16_t height = display.char_height ? display.char_height : 16;
    int row = display_state.screen_h / height - 1;
    // The length is made signed so that a name wider than the screen gives a negative column,
    // which is then raised to 0.
    int column = (display_state.screen_w / 8 - int(std::strlen(name))) / 2;
    put_message(uint8_t(std::max(row, 0)), uint8_t(std::max(column, 0)), display.text_bright, name);
}

void zero_frame(uint16_t segment, uint32_t size) {
    while (size > 0) {
        uint32_t piece = std::min(size, frame_piece);
        pc::fill_block(pc::linear(segment, 0), 0, piece);
        size -= piece;
        // 0x800 paragraphs of 16 bytes are 32768 bytes, so this step must match `frame_piece`.
        segment = uint16_t(segment + 0x800);
    }
}

void select_colour_list() {
    // Without a VGA the result is 0 whatever the old value.
    options.color256 = !options.color256 && display.vga_present;
    apply_mode(selected_mode());
}

void select_lower_mode() {
    int16_t& index = options.color256 ? options.index256 : options.index16;
    if (index > 0) --index;
    apply_mode(selected_mode());
}

void select_higher_mode() {
    int16_t& index = options.color256 ? options.index256 : options.index16;
    uint16_t tallest = options.color256 ? mode_scan.largest256_h : mode_scan.largest16_h;
    // Stopping at the tallest height keeps an ascending list from stepping into its empty slots.
    if (display_state.screen_h < tallest && index + 1 < int16_t(mode_list_slots)) ++index;
    apply_mode(selected_mode());
}

// Cycles from automatic to neither rule, then to locked, then back to automatic.
void select_choice_rule() {
    if (options.auto_res) {
        options.auto_res = 0;
        options.lock_res = 0;
    } else if (options.lock_res) {
        options.lock_res = 0;
        options.auto_res = 1;
    } else {
        options.lock_res = 1;
    }
    apply_mode(selected_mode());
}
