#include "viewing/show_picture.h"
#include "display/frames.h"
#include "display/video_window.h"

#include "display/adapter.h"
#include "display/colour_map.h"
#include "display/display_state.h"
#include "display/palette.h"
#include "display/picture_info.h"
#include "display/placement.h"
#include "display/put_line.h"
#include "input/mouse.h"
#include "platform/machine.h"
#include "readers/format_table.h"
#include "readers/input.h"
#include "readers/lzw.h"
#include "shell/dos_calls.h"
#include "shell/entry.h"
#include "shell/format.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "shell/work.h"
#include "truecolour/palette_map.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int16_t lzw_compression = 5;
constexpr uint16_t memory_reserve = 5000;

// What one showing keeps between its steps, and what a prepared frame keeps for the showing
// that puts it on the screen.
struct showing_record {
    int16_t decode_wanted = 0;
    int16_t index256 = 0; // the selection, put back at the end unless a frame was prepared
    int16_t index16 = 0;
    uint16_t frame_row_bytes = 0;
};

showing_record showing;

bool sixteen_colour_mode() {
    return display_state.kind == 0;
}

bool mode_differs(const mode_entry& e) {
    return e.bios_ax != display.last_ax || e.bios_bx != display.last_bx;
}

int16_t switch_mode(const mode_entry& e) {
    return set_mode(e.bios_ax, e.bios_bx, e.bios_cx, e.bios_dx);
}

// Black in the DAC and in the EGA palette registers; the working palette and the EGA register
// values stay as they are.
void load_black() {
    static const uint8_t black[768] = {};
    uint8_t ega[sizeof ega_registers];
    std::memcpy(ega, ega_registers, sizeof ega);
    std::memset(ega_registers, 0, sizeof ega_registers);
    load_palette(black);
    std::memcpy(ega_registers, ega, sizeof ega);
}

// The entry beside the current one in its list (step +1 or -1) when it is in use.
const mode_entry* neighbour(int step) {
    for (const mode_entry* list : {mode_block.modes256, mode_block.modes16, mode_block.modes_hi}) {
        if (display.entry < list || display.entry >= list + mode_list_slots) continue;
        ptrdiff_t i = display.entry - list + step;
        if (i < 0 || i >= ptrdiff_t(mode_list_slots) || list[i].width == 0) return nullptr;
        return &list[i];
    }
    return nullptr;
}

void place_picture(int16_t how) {
    uint16_t sw = display_state.screen_w, sh = display_state.screen_h;
    bool sixteen = sixteen_colour_mode();
    if (picture_info.width > sw / 2 || (sixteen && picture_info.height > sh / 2) ||
        how == show_prepare)
        display.double_size = 0;
    if (fresh_showing && display.double_size) {
        picture_info.width = uint16_t(picture_info.width * 2);
        display_state.shown_w = uint16_t(display_state.shown_w * 2);
        if (sixteen) picture_info.height = uint16_t(picture_info.height * 2);
    }

    int32_t left = display_state.left, top = display_state.top;
    if (!options.x_margin_set) {
        if (picture_info.width < sw) left = (sw - picture_info.width) / 2;
        if (picture_info.width > sw) left = 0;
    }
    if (!options.y_margin_set) {
        if (picture_info.height < sh) top = (sh - picture_info.height) / 2;
        if (picture_info.height > sh) top = 0;
    }
    if (display.double_size) {
        left /= 2;
        if (sixteen) top /= 2;
    }
    // A given margin lies within the screen: a negative one would put rows before its start.
    if (options.x_margin_set) left = std::clamp<int32_t>(left, 0, sw);
    if (options.y_margin_set) top = std::clamp<int32_t>(top, 0, sh);
    if ((sixteen && !display.packed16) || display.auto16) left &= ~int32_t(7);

    display.scaling = 0;
    if ((display.resize_toggle || options.resize) && compute_scale()) {
        uint32_t w = uint32_t(uint64_t(picture_info.width) * display.scale / 1000000);
        uint32_t h = uint32_t(uint64_t(picture_info.height) * display.scale / 1000000);
        display_state.shown_w = uint16_t(w);
        display_state.shown_h = display_state.rows_held = uint16_t(h);
        left = (int32_t(sw) - int32_t(w)) / 2;
        top = (int32_t(sh) - int32_t(h)) / 2;
    }
    display_state.left = int16_t(left);
    display_state.top = int16_t(top);
}

// A picture frame in conventional memory for the shown rows.
int16_t prepare_frame() {
    uint32_t size =
        uint32_t(display_state.shown_h) * display_state.shown_w * display_state.bytes_pp;
    size = (size + 15) & ~uint32_t(15);
    uint32_t paragraphs = size / 16;
    uint16_t segment = 0;
    if (paragraphs > dos_largest_block() || dos_allocate(uint16_t(paragraphs), segment) != 0)
        return result_no_memory;
    display.frame_segment = segment;
    zero_frame(segment, size);
    banks.frame_mode = 1;
    showing.frame_row_bytes = uint16_t(display_state.shown_w * display_state.bytes_pp);
    return 0;
}

// The frame prepared by an earlier showing goes onto the screen.
int16_t show_frame_on_screen(const char* path) {
    banks.frame_mode = 0;
    showing.decode_wanted = 0;
    load_black();
    const mode_entry* e = display.entry;
    if (e && mode_differs(*e)) {
        int16_t result = switch_mode(*e);
        if (result < 0) return result;
        load_black();
    } else {
        clear_screen();
    }
    if (!options.slide_show && !options.hide_name) show_name(path);
    banks.last_bank = 99;
    uint16_t left = uint16_t(display_state.left * display_state.bytes_pp);
    frame_to_screen(display.frame_segment, left, uint16_t(display_state.top),
                    uint16_t(left + showing.frame_row_bytes),
                    uint16_t(display_state.top + display_state.shown_h));
    load_palette(working_palette);
    display.resize_toggle = 0;
    return 0;
}

// A showing with the file open: header, mode, colours, placement, decode.
int16_t read_picture(int16_t how, int16_t mode_number) {
    picture_info.source_desc = source_desc_record{};
    picture_info.source_desc.bytes_pp = 1;
    picture_info.source_desc.first_call = 1;
    banks.placement_pending = 1;
    reader_function reader = format_table[size_t(format_index)].reader;
    int16_t result = reader(0, 0, 0);
    if (result < 0) return result;

    picture_info.source_desc.width = picture_info.width;
    picture_info.source_desc.height = picture_info.height;
    const mode_entry* candidate = choose_mode(mode_number);
    // Planar data is written into the planes of a planar 16-colour mode: a packed one, or a
    // mode of another colour class (a mode number can ask for one), cannot show it.
    if (planar_source && (display.packed16 || candidate->kind != 0)) return result_not_supported;
    bool lzw = format_index == format_gif ||
               (format_index == format_tiff && picture_info.compression == lzw_compression);
    if (lzw && !hold_lzw_tables()) return result_no_memory;
    if (how < show_next) display.entry = candidate;

    if (!options.keep_screen && !drawing_overlay) {
        apply_mode(*display.entry);
        result = map_palette(picture_info.palette, int16_t(picture_info.colours),
                             int16_t(picture_info.palette_kind));
        std::memcpy(working_palette, picture_info.palette, sizeof picture_info.palette);
        if (display.palette_applicable) {
            display.text_bright = brightest_index;
            display.text_dark = darkest_index;
        }
    } else {
        picture_info.palette_kind = 2;
        result = map_palette(picture_info.palette, int16_t(picture_info.colours), 2);
        picture_info.colours = uint16_t(result);
        // The picture's own colours on the screen's palette: the map that its images without
        // a colour table of their own go back to.
        std::memcpy(pixel_map_copy, pixel_map, sizeof pixel_map_copy);
        // A second picture over the one on the screen shows its colours as they are merged.
        if (drawing_overlay) load_palette(working_palette);
    }

    if (how == show_info || result < 0) return result;
    uint16_t free = near_free_memory();
    if (free <= memory_reserve) return result_no_memory;
    uint16_t size = std::min<uint16_t>(uint16_t(free - memory_reserve), input_buffer_limit);
    if (!hold_input_buffer(size)) return result_no_memory;
    release_work(work_frame); // the frame segment is the screen again

    place_picture(how);
    if (how == show_prepare) {
        int16_t prepared = prepare_frame();
        if (prepared < 0) return prepared;
    } else if (how == show_next || how == show_previous) {
        if (const mode_entry* e = neighbour(how == show_next ? 1 : -1)) {
            display.entry = e;
            display.packed16 = e->colors == 16 && e->planes == 1;
            apply_mode(*e);
        } else {
            showing.decode_wanted = 0;
        }
    }

    if (showing.decode_wanted) {
        if (!drawing_overlay) {
            if (!banks.frame_mode && !options.keep_screen) {
                if (mode_differs(*display.entry)) {
                    int16_t set = switch_mode(*display.entry);
                    if (set < 0) return set;
                } else {
                    clear_screen();
                }
            } else {
                display_state.row_limit = std::min(display_state.row_limit, display_state.screen_h);
            }
        }
        result = reader(1, display.frame_segment, banks.frame_mode);
        if (!banks.frame_mode) display.resize_toggle = 0;
    }
    planar_state(0);
    return result;
}

} // namespace

int16_t show_picture(const char* path, int16_t how, int16_t mode_number) {
    pointer_hide();
    banks.cur_bank = banks.last_bank = 0;
    banks.frame_mode = 0;

    int16_t result;
    if (how == show_frame) {
        result = show_frame_on_screen(path);
        if (result >= 0) planar_state(0);
    } else {
        release_work(work_input_buffer | work_lzw_tables | work_gif_comment);
        picture_info.transparent = 0;
        // The margins of the placement start as given, or at 0; the given values stay in
        // `options`.
        display_state.left = options.x_margin_set ? options.x_margin : 0;
        display_state.top = options.y_margin_set ? options.y_margin : 0;

        picture_info.load_palette = 0;
        picture_info.palette_kind = 0;
        picture_info.macbinary = 0;
        planar_source = 0;
        display.palette_applicable = 1;
        banks.planar_pending = 1;
        showing.decode_wanted = 1;
        if (!options.keep_screen) fresh_showing = 1;
        if (display.auto16 || display.planar16) {
            options.color256 = 1;
            display.auto16 = display.planar16 = 0;
        }
        planar_state(0);
        showing.index256 = options.index256;
        showing.index16 = options.index16;
        if (options.color256 || options.index16 != 0) display_state.dac = 1;

        copy_text(entry.current_path, path_size, path);
        pc::set_screen_title(path); // the window names the file it shows
        pick_format(path);
        picture_file = open_file(path, 0);
        if (picture_file == 0) return result_cannot_open;
        result = read_picture(how, mode_number);
    }

    release_work(work_input_buffer | work_lzw_tables | work_picture_file);
    if (how == show_frame || result != 0) release_work(work_gif_comment | work_frame);
    if (how != show_prepare) {
        options.index256 = showing.index256;
        options.index16 = showing.index16;
        display.scaling = 0;
    }
    fresh_showing = 0;
    set_cursor(3, 0);
    planar_state(0);
    return result;
}

void start_output(int16_t to_memory) {
    if (to_memory) return;
    std::memcpy(saved_palette, working_palette, sizeof saved_palette);
    std::memcpy(saved_ega, ega_registers, sizeof saved_ega);
    load_palette(working_palette);
    if (picture_info.width < display_state.screen_w &&
        picture_info.height > display_state.screen_h) {
        // The rows beside the picture, down to its last row, so that scrolling shows them blank.
        uint16_t screen_h = display_state.screen_h;
        display_state.screen_h = std::min(picture_info.height, display_state.row_limit);
        planar_state(0);
        clear_screen();
        display_state.screen_h = screen_h;
    }
    if (!options.hide_name && !options.slide_show) show_name(base_name(entry.current_path));
    banks.planar_pending = 1;
}

void reset_show_picture() {
    showing = showing_record{};
}
