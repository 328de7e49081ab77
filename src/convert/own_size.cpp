#include "convert/own_size.h"

#include "display/colour_map.h"
#include "display/display_state.h"
#include "display/palette.h"
#include "display/picture_info.h"
#include "host/dos_arguments.h"
#include "menu/menu.h"
#include "platform/clock.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "readers/format_table.h"
#include "readers/input.h"
#include "readers/lzw.h"
#include "readers/refusal.h"
#include "readers/row_sink.h"
#include "run/reset_program.h"
#include "shell/dos_calls.h"
#include "shell/entry.h"
#include "shell/format.h"
#include "shell/line_buffer.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "shell/work.h"
#include "truecolour/convert.h"
#include "truecolour/palette_map.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>

namespace convert {

namespace {

constexpr int16_t lzw_compression = 5;
constexpr uint16_t memory_reserve = 5000;
constexpr int16_t format_pictor = 1;
constexpr int16_t format_colorix = 4;
constexpr int16_t format_sstv = 13;

pc::machine_setup machine;

// The picture the decode pass draws into, and what a GIF block of disposal method 3 covered.
struct drawing_record {
    own_picture* picture = nullptr;
    const image_hook* images = nullptr;
    unsigned image = 0;
    std::vector<uint8_t> kept; // the rows under the block, one after another
    uint32_t kept_left = 0, kept_top = 0, kept_width = 0, kept_height = 0;
    bool kept_any = false;
    bool six_bit = false; // the format's colours are 6-bit values times 4
};

drawing_record drawing;

uint32_t pixel_size() {
    return drawing.picture->rgb ? 3 : 1;
}

// The pixels of a row that lie on the picture, from column x: 0 when x is past its edge.
uint32_t on_picture(uint32_t x, uint32_t count) {
    uint32_t w = drawing.picture->width;
    return x < w ? std::min(count, w - x) : 0;
}

void put_rows(uint16_t x, uint16_t y, uint16_t count, int16_t translate, uint16_t rows) {
    own_picture& p = *drawing.picture;
    uint32_t n = on_picture(x, count);
    if (n == 0 || rows == 0) return;
    uint32_t b = pixel_size();
    n = std::min<uint32_t>(n, line_room / b);
    bool keyed = !p.rgb && picture_info.transparent != 0;
    auto key = uint8_t(picture_info.transparent_index);
    if (!p.rgb && translate && !keyed)
        for (uint32_t i = 0; i < n; ++i)
            line_buffer[i] = pixel_map[line_buffer[i]];
    for (uint32_t r = 0; r < rows && y + r < p.height; ++r) {
        uint8_t* at = p.pixels.data() + (size_t(y + r) * p.width + x) * b;
        if (!keyed) {
            std::memcpy(at, line_buffer, n * b);
            continue;
        }
        for (uint32_t i = 0; i < n; ++i)
            if (line_buffer[i] != key)
                at[i] = translate ? pixel_map[line_buffer[i]] : line_buffer[i];
    }
}

void put_plane(const uint8_t* bits, uint16_t count, uint16_t row, uint8_t plane) {
    own_picture& p = *drawing.picture;
    if (row >= p.height || p.rgb) return;
    uint32_t n = std::min<uint32_t>(uint32_t(count) * 8, p.width);
    uint8_t* at = p.pixels.data() + size_t(row) * p.width;
    auto bit = uint8_t(1u << plane);
    for (uint32_t x = 0; x < n; ++x)
        if (bits[x / 8] & (0x80 >> (x % 8))) at[x] = uint8_t(at[x] | bit);
}

void keep_area(uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
    own_picture& p = *drawing.picture;
    uint32_t w = on_picture(left, width);
    uint32_t h = top < p.height ? std::min<uint32_t>(height, p.height - top) : 0;
    drawing.kept_any = w > 0 && h > 0;
    if (!drawing.kept_any) return;
    uint32_t b = pixel_size();
    drawing.kept.resize(size_t(w) * h * b);
    drawing.kept_left = left, drawing.kept_top = top, drawing.kept_width = w;
    drawing.kept_height = h;
    for (uint32_t r = 0; r < h; ++r)
        std::memcpy(drawing.kept.data() + size_t(r) * w * b,
                    p.pixels.data() + (size_t(top + r) * p.width + left) * b, w * b);
}

bool put_back_area() {
    if (!drawing.kept_any) return false;
    own_picture& p = *drawing.picture;
    uint32_t b = pixel_size(), w = drawing.kept_width;
    for (uint32_t r = 0; r < drawing.kept_height; ++r)
        std::memcpy(p.pixels.data() +
                        (size_t(drawing.kept_top + r) * p.width + drawing.kept_left) * b,
                    drawing.kept.data() + size_t(r) * w * b, w * b);
    drawing.kept_any = false;
    return true;
}

// 6-bit colour values v, stored as 4 v, widened as the screen shows them.
uint8_t widened(uint8_t stored) {
    unsigned v = stored >> 2;
    return uint8_t((v * 255 + 31) / 63);
}

// The palette the screen would show the indexes with (`working_palette` after the mapping and
// any GIF colour tables merged into it).
void take_palette(own_picture& p) {
    p.palette.assign(working_palette, working_palette + 768);
    if (drawing.six_bit)
        for (uint8_t& c : p.palette)
            c = widened(c);
}

void image_drawn() {
    ++drawing.image;
    if (!drawing.images || !*drawing.images) return;
    take_palette(*drawing.picture);
    (*drawing.images)(*drawing.picture, drawing.image);
}

const own_size_sink sink = {put_rows, put_plane, keep_area, put_back_area, image_drawn};

// The run of one file ends with the sink back on the screen and the picture's work released.
struct showing_end {
    ~showing_end() {
        set_picture_sink(nullptr);
        drawing = drawing_record{};
        release_work(work_all);
    }
};

// The screen's message for `code`, and the reason the reader gave for it.
std::string failure(int16_t code) {
    char text[message_size];
    error_message(code, base_name(entry.current_path), text);
    std::string line = text[0] ? text : "Bad code in " + std::string(base_name(entry.current_path));
    if (*refusal_reason()) line += std::string(" (") + refusal_reason() + ")";
    return line;
}

// The bytes a row takes in `line_buffer` on its way: as fetched and as converted.
uint32_t row_bytes_needed(uint32_t width, bool rgb) {
    const source_desc_record& s = picture_info.source_desc;
    uint32_t fetched = uint32_t(width) * std::max<uint32_t>(s.bytes_pp, 1);
    uint32_t samples = std::max<uint32_t>(s.samples, 1);
    if (format_index == format_tiff) fetched = std::max(fetched, uint32_t(width) * samples);
    return std::max(fetched, rgb ? width * 3 : width);
}

picture_result refused(std::string reason) {
    return {result_not_supported, std::move(reason)};
}

} // namespace

void start_converter(std::span<const uint8_t> mode_block) {
    machine.mode_block = mode_block;
    std::error_code failure;
    machine.current_folder = std::filesystem::current_path(failure).string();
    machine.program_file = std::filesystem::read_symlink("/proc/self/exe", failure).string();
    machine.time = pc::time_source::virtual_time;
}

bool hold_widest_rows() {
    uint16_t segment = 0;
    if (dos_allocate(uint16_t(widest_line_room / 16), segment) != 0) return false;
    line_buffer = pc::memory_view(pc::linear(segment, 0), widest_line_room);
    line_room = widest_line_room;
    return true;
}

picture_result read_own_size(const std::string& path, own_picture& picture,
                             const image_hook& images, bool header_only, std::string* info) {
    // A fresh stand-in PC for every file, so that no file's result depends on the one before.
    pc::machine_start(machine);
    // No one types: a wait for a key gets ESC (the answer that stops), a timed wait its time.
    pc::set_idle_handler([](pc::wait_kind kind) {
        if (kind == pc::wait_kind::timed)
            pc::clock_advance(1000000);
        else
            pc::keyboard::push(27, 0x01);
    });
    reset_program();
    if (!hold_widest_rows()) return {result_no_memory, "Not enough memory"};
    try {
        return read_on_machine(path, picture, images, header_only, info);
    } catch (const pc::process_exit& end) {
        return {result_file_error, "the program ended with status " + std::to_string(end.status)};
    } catch (const std::bad_alloc&) {
        return {result_no_memory, "not enough host memory for the picture"};
    } catch (const pc::machine_fault& fault) {
        return {result_file_error,
                std::string("machine fault: ") + (fault.what ? fault.what : "(no description)")};
    }
}

picture_result read_on_machine(const std::string& path, own_picture& picture,
                               const image_hook& images, bool header_only, std::string* info) {
    showing_end end;

    std::string error;
    std::vector<host::program_argument> named = host::host_arguments({path}, error);
    std::vector<std::string> dos;
    if (error.empty() && !named.empty() && named.front().folder)
        error = named.front().tail.empty() ? "a folder, not a picture file"
                                           : "a pattern, not a picture file";
    if (error.empty()) dos = host::dos_arguments(named, typed_path_limit, error);
    // The host's reasons begin with the path, which the converter's line names already.
    if (error.starts_with(path + ": ")) error.erase(0, path.size() + 2);
    if (!error.empty() || dos.empty()) return {result_cannot_open, error};
    copy_text(entry.current_path, path_size, dos.front().c_str());
    // The file's own colours: the 256-entry palette unreduced, a GIF's background left where the
    // file puts it.
    options.color256 = 1;
    options.no_bg_swap = 1;
    display_state.dac = 1;
    fresh_showing = 1;
    picture_info.source_desc = source_desc_record{};
    picture_info.source_desc.bytes_pp = 1;
    picture_info.source_desc.first_call = 1;
    pick_format(entry.current_path);
    picture_file = open_file(entry.current_path, 0);
    if (picture_file == 0) return {result_cannot_open, failure(result_cannot_open)};

    reader_function reader = format_table[size_t(format_index)].reader;
    int16_t result = reader(0, 0, 0);
    if (result < 0) return {result, failure(result)};
    if (info) {
        char text[160];
        picture_info_line(text, sizeof text);
        *info = std::string(format_table[size_t(format_index)].ext) + ", " + text;
    }
    uint32_t w = picture_info.width, h = picture_info.height;
    if (w > largest_side || h > largest_side)
        return refused("Pic = " + std::to_string(w) + "x" + std::to_string(h) +
                       ": larger than 16384 x 16384 pixels");
    if (header_only) return {0, {}};
    if (w == 0 || h == 0) return refused("the picture has no pixels");

    source_desc_record& s = picture_info.source_desc;
    s.width = picture_info.width;
    s.height = picture_info.height;
    bool rgb = s.bytes_pp >= 2;
    if (row_bytes_needed(w, rgb) > line_room)
        return refused("rows of " + std::to_string(row_bytes_needed(w, rgb)) +
                       " bytes are wider than the " + std::to_string(line_room) +
                       "-byte row buffer");

    bool lzw = format_index == format_gif ||
               (format_index == format_tiff && picture_info.compression == lzw_compression);
    if (lzw && !hold_lzw_tables()) return {result_no_memory, failure(result_no_memory)};
    if (!rgb) {
        result = map_palette(picture_info.palette, int16_t(picture_info.colours),
                             int16_t(picture_info.palette_kind));
        if (result < 0) return {result, failure(result)};
        std::memcpy(working_palette, picture_info.palette, sizeof picture_info.palette);
    }
    uint16_t free = near_free_memory();
    if (free <= memory_reserve) return {result_no_memory, failure(result_no_memory)};
    uint16_t size = std::min<uint16_t>(uint16_t(free - memory_reserve), input_buffer_limit);
    if (!hold_input_buffer(size)) return {result_no_memory, failure(result_no_memory)};

    // The "screen" the rows are converted for: the picture itself, one index or three bytes
    // red first a pixel, no margins, no scaling.
    display_state.kind = rgb ? class_rgb24 : class_index256;
    display_state.bytes_pp = rgb ? 3 : 1;
    display_state.rgb_order = 1;
    display_state.screen_w = display_state.shown_w = uint16_t(w);
    display_state.screen_h = display_state.shown_h = display_state.row_limit = uint16_t(h);
    display_state.left = display_state.top = 0;

    picture = own_picture{};
    picture.width = w;
    picture.height = h;
    picture.rgb = rgb;
    picture.pixels.assign(size_t(w) * h * (rgb ? 3 : 1), 0);
    picture.colours = uint16_t(std::clamp<int>(picture_info.colours, 2, 256));
    drawing.picture = &picture;
    drawing.images = &images;
    drawing.six_bit = format_index == format_pictor || format_index == format_colorix ||
                      format_index == format_sstv;
    set_picture_sink(&sink);
    result = reader(1, 0, 1);
    if (result < 0) return {result, failure(result)};
    // Only a wait for a key, which the ESC of no one typing answers, stops a decode pass here.
    if (result == result_esc) return {result_file_error, "the picture waited for a key"};
    if (rgb && format_index == format_sstv)
        for (uint8_t& c : picture.pixels)
            c = widened(c);
    // 15-bit colours come as 5-bit values times 8: widened as a hi-colour screen shows them.
    if (rgb && s.bytes_pp == 2)
        for (uint8_t& c : picture.pixels)
            c = uint8_t(c | c >> 5);
    if (!rgb) take_palette(picture);
    return {0, {}};
}

} // namespace convert
