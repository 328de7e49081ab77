#include "readers/gif.h"
#include "display/frames.h"

#include "display/colour_map.h"
#include "display/display_state.h"
#include "display/graphics_text.h"
#include "display/palette.h"
#include "display/picture_info.h"
#include "display/placement.h"
#include "display/put_line.h"
#include "display/screen_messages.h"
#include "input/get_key.h"
#include "platform/clock.h"
#include "readers/decode_loop.h"
#include "readers/input.h"
#include "readers/lzw.h"
#include "readers/refusal.h"
#include "readers/row_sink.h"
#include "shell/dos_calls.h"
#include "shell/entry.h"
#include "shell/line_buffer.h"
#include "shell/messages.h"
#include "shell/options.h"
#include "shell/ticks.h"
#include "shell/work.h"
#include "truecolour/palette_map.h"

#include <algorithm>
#include <cstring>

between_images_function view_between_images = nullptr;
gif_screen_record gif_header;
char* gif_comment = nullptr;
uint16_t gif_comment_length = 0;

namespace {

constexpr uint16_t macbinary_size = 128;

constexpr uint8_t dispose_background = 2;
constexpr uint8_t dispose_previous = 3;

constexpr char bell = 7;

// What next_block found.
constexpr int16_t block_image = 1;
constexpr int16_t block_text = 2;
constexpr int16_t block_comment = 3;

// Set by a graphic control extension for the block after it.
struct graphic_control {
    uint8_t disposal = 0;
    uint8_t user_input = 0;
    uint16_t delay = 0; // hundredths of a second
};

// The screen rectangle under a block with disposal method 3, in a DOS block of its own.
struct saved_area {
    uint16_t segment = 0; // 0: nothing saved
    uint16_t left = 0;    // bytes of a row (pixels in the 16-colour modes)
    uint16_t top = 0;
    uint16_t right = 0;
    uint16_t bottom = 0;
};

// A block's rectangle on the picture, as drawn (doubled in the doubled display).
struct block_rect {
    uint16_t left = 0;
    uint16_t top = 0;
    uint16_t width = 0;  // pixels a row of the block puts (before the output doubles it)
    uint16_t height = 0; // rows
    uint16_t extent = 0; // screen pixels the rectangle covers across
    uint8_t background = 0;
};

// State that outlives a single call. version89 passes from the header pass to the decode pass, so
// decode resets the other fields one by one instead of assigning a fresh gif_reader.
struct gif_reader {
    int16_t version89 = 0; // the header pass found "89a"
    graphic_control control;
    saved_area saved;
    gif_text_record text_header = {};
    uint16_t images = 0; // images met by this decode
    int16_t started = 0; // start_output has run
    uint16_t comment_total = 0;
    int16_t comment_closed = 0; // a sub-block went past the limit: the rest is dropped
};

gif_reader gif;

void release_comment() {
    free_memory(gif_comment);
    gif_comment = nullptr;
    gif_comment_length = 0;
}

void release_saved_area() {
    // Segment 0 means nothing is held, so a second call does nothing. decode, its early exits and
    // the registered release can all call this without tracking who freed the block.
    if (gif.saved.segment == 0) return;
    dos_free(gif.saved.segment);
    gif.saved.segment = 0;
}

// The size byte of the next sub-block; -1 for the zero-size one and at the end of the file.
int sub_block_size() {
    int size = next_byte();
    return size > 0 ? size : -1;
}

// Sub-blocks (a size byte, that many bytes) up to the zero-size one, or the end of the file.
void skip_sub_blocks() {
    for (;;) {
        int size = next_byte();
        // Covers three endings: size 0 is the terminator, a negative size is the end of the file,
        // and a failed skip means the data ran out inside a sub-block.
        if (size <= 0 || !skip(uint32_t(size))) return;
    }
}

uint16_t logical_width() {
    return le16(gif_header.width);
}

uint16_t logical_height() {
    return le16(gif_header.height);
}

bool sixteen_colour_mode() {
    return display_state.kind == 0;
}

// ---- header pass ----------------------------------------------------------------------------

bool has_signature() {
    return std::memcmp(gif_header.signature, "GIF", 3) == 0;
}

int16_t read_header() {
    if (read_direct(&gif_header, sizeof gif_header) != sizeof gif_header)
        return refuse(result_file_error, "the GIF file ends inside its header");
    if (!has_signature()) {
        seek_direct(macbinary_size, 0);
        if (read_direct(&gif_header, sizeof gif_header) != sizeof gif_header)
            return refuse(result_file_error, "the GIF file ends inside its header");
        if (!has_signature()) return refuse_not_valid("no \"GIF\" at the start of the GIF file");
        picture_info.macbinary = 1;
    }
    if (std::memcmp(gif_header.version, "87a", 3) == 0)
        gif.version89 = 0;
    else if (std::memcmp(gif_header.version, "89a", 3) == 0)
        gif.version89 = 1;
    else
        return refuse(result_not_valid, "GIF version %.3s is neither 87a nor 89a",
                      gif_header.version);

    uint8_t flags = gif_header.flags;
    uint8_t bits = uint8_t((flags & gif_bits_mask) + 1);
    picture_info.width = logical_width();
    picture_info.height = logical_height();
    picture_info.source_desc.bits = bits;
    picture_info.source_desc.bytes_pp = 1;
    picture_info.colours = uint16_t(1u << bits);
    picture_info.palette_kind = 0;
    if (flags & gif_colour_table) {
        auto size = uint16_t(3 * picture_info.colours);
        if (read_direct(picture_info.palette, size) != size)
            return refuse(result_file_error, "the GIF file ends inside its colour table");
        picture_info.palette_kind = 1;
        picture_info.load_palette = 1;
    }
    if (flags == 0) picture_info.load_palette = 1;
    picture_info.source_desc.colour_mode = picture_info.palette_kind;
    picture_info.source_desc.palette_ref =
        picture_info.palette_kind == 1 ? picture_info.palette : nullptr;
    gif_background = gif_header.background;

    join_strings(picture_info.info_text,
                 {gif.version89 ? "GIF89a" : "GIF87a", " file with ",
                  picture_info.palette_kind ? "a " : "no ", "global color map"});
    return int16_t(picture_info.palette_kind);
}

// ---- the block stream -----------------------------------------------------------------------

int16_t read_graphic_control() {
    gif_control_record field;
    if (!read_bytes(reinterpret_cast<uint8_t*>(&field), sizeof field)) return 0;
    if (field.size != gif_control_size || field.terminator != 0)
        return refuse(result_file_error, "a GIF graphic control block of the wrong size");
    uint8_t packed = field.packed;
    gif.control.disposal = uint8_t((packed & 0x1C) >> 2);
    gif.control.user_input = (packed >> 1) & 1;
    gif.control.delay = le16(field.delay);
    picture_info.transparent = packed & 1;
    picture_info.transparent_index = field.transparent;
    return 1;
}

// The next image, plain-text or comment block; 0 at the trailer or the end of the file.
int16_t next_block() {
    gif.control.disposal = 0;
    for (;;) {
        int b = next_byte();
        if (b < 0 || b == gif_trailer) return 0;
        if (b == gif_image_separator) return block_image;
        if (b != gif_extension) continue; // garbage between blocks
        int label = next_byte();
        if (label < 0) return 0;
        if (gif.version89 && label == gif_control_label) {
            int16_t r = read_graphic_control();
            if (r <= 0) return r;
            continue;
        }
        if (gif.version89 && label == gif_text_label) {
            int size = next_byte();
            if (size < 0) return 0;
            if (size != gif_text_size)
                return refuse(result_file_error, "a GIF plain text block of the wrong size");
            if (!read_bytes(reinterpret_cast<uint8_t*>(&gif.text_header), gif_text_size)) return 0;
            return block_text;
        }
        if (gif.version89 && label == gif_comment_label && !options.slide_show)
            return block_comment;
        skip_sub_blocks();
    }
}

// ---- placing a block ------------------------------------------------------------------------

// The rectangle of a block at (left, top) of width x height on the picture.
block_rect place_block(uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
    block_rect r;
    r.left = left;
    r.top = top;
    r.width = width;
    r.height = height;
    r.extent = width;
    // Doubling always applies across, but to rows only in the 16-colour modes. A block 10 pixels
    // wide at column 5 gets left 10 and extent 20, while width stays 10 because it counts the
    // pixels handed over for a row.
    if (display.double_size) {
        r.left = uint16_t(left * 2);
        r.extent = uint16_t(width * 2);
        if (sixteen_colour_mode()) {
            r.top = uint16_t(top * 2);
            r.height = uint16_t(height * 2);
        }
    }
    return r;
}

uint32_t scaled(uint32_t v) {
    // The scale is in millionths: with 500000, a length of 100 becomes 50. The product is taken in
    // 64 bits because 1000 * 5000000 would already overflow 32.
    return display.scaling ? uint32_t(uint64_t(v) * display.scale / 1000000) : v;
}

// Disposal method 3: the screen under the block is kept to be put back after it.
void save_area(const block_rect& r) {
    // A bytes_pp of 0 counts as 1, so the size calculation below never collapses to nothing.
    // Negative display offsets count as 0.
    uint32_t b = std::max<uint8_t>(display_state.bytes_pp, 1);
    uint32_t left = scaled(r.left) + uint32_t(std::max<int16_t>(display_state.left, 0));
    uint32_t top = scaled(r.top) + uint32_t(std::max<int16_t>(display_state.top, 0));
    uint32_t right = std::min<uint32_t>(left + scaled(r.extent), display_state.screen_w);
    uint32_t bottom = std::min<uint32_t>(top + scaled(r.height), display_state.row_limit);
    // A block wholly outside the visible screen saves nothing. The segment stays 0, and dispose
    // then takes the background path.
    if (left >= right || top >= bottom) return;
    // DOS allocates in units of 16 bytes, and the 1 added covers a remainder. An area of 320 x 200
    // at one byte per pixel needs 64000 / 16 + 1 = 4001 paragraphs. The count must fit 16 bits for
    // dos_allocate, so a larger one is treated like a failed allocation.
    uint32_t paragraphs = (right - left) * b * (bottom - top) / 16 + 1;
    uint16_t segment = 0;
    if (paragraphs > 0xFFFF || dos_allocate(uint16_t(paragraphs), segment) != 0) {
        print_line("Not enough memory");
        return;
    }
    // Columns are stored multiplied by the bytes per pixel but rows are not; restore_area passes
    // the same four values back, so both copies cover the same area.
    gif.saved = {segment, uint16_t(left * b), uint16_t(top), uint16_t(right * b), uint16_t(bottom)};
    screen_to_frame(segment, gif.saved.left, gif.saved.top, gif.saved.right, gif.saved.bottom);
}

// Before a block of disposal method 3 (on the screen, or in a picture kept at its own size).
void keep_under(const block_rect& r) {
    if (!gif.version89 || gif.control.disposal != dispose_previous) return;
    if (picture_sink)
        picture_sink->keep_area(r.left, r.top, r.extent, r.height);
    else if (!row_sink.to_memory)
        save_area(r);
}

void restore_area() {
    const saved_area& s = gif.saved;
    frame_to_screen(s.segment, s.left, s.top, s.right, s.bottom);
    release_saved_area();
}

// Disposal method 2 (and 3 without a saved area): the block's rectangle in its background.
void restore_background(const block_rect& r) {
    auto count = uint16_t(std::min<uint32_t>(r.width, line_room));
    std::memset(line_buffer, r.background, count);
    put_sink_rows(r.left, r.top, count, 1, r.height);
}

void start_drawing() {
    // Output starts once per decode, at the first image or text block, and later blocks draw onto
    // the same picture. While an overlay is drawn, start_output is not called at all.
    if (gif.started || drawing_overlay) return;
    start_output(row_sink.to_memory);
    gif.started = 1;
}

// ---- the blocks -----------------------------------------------------------------------------

int16_t read_image(block_rect& rect) {
    ++gif.images;
    if (view_between_images && options.wait_images && (gif.images > 1 || drawing_overlay)) {
        reader_paused = 1; // the file, its buffers and tables stay through the commands
        int16_t answer = view_between_images(entry.current_path, int16_t(picture_info.width));
        reader_paused = 0;
        if (answer < 0) return answer;
        if (answer != key_enter) return key_enter;
    }

    gif_image_record d;
    if (!read_bytes(reinterpret_cast<uint8_t*>(&d), sizeof d))
        return refuse(result_file_error, "the GIF file ends inside an image descriptor");
    uint16_t left = le16(d.left), top = le16(d.top), width = le16(d.width), height = le16(d.height);
    uint8_t flags = d.flags;
    picture_info.image_height = height;
    rect = place_block(left, top, width, height);
    rect.background = gif_header.background;

    // A picture kept at its own size goes on as the screen does, the block cut at its edges.
    if ((uint32_t(left) + width > logical_width() || uint32_t(top) + height > logical_height()) &&
        !picture_sink) {
        if (row_sink.to_memory)
            return refuse(result_size_conflict, "a GIF image reaches past the logical screen");
        show_error(result_size_conflict, entry.current_path);
    }
    keep_under(rect);
    picture_info.interlaced = (flags & gif_interlaced) ? 1 : 0;

    uint16_t local = 0;
    if (flags & gif_colour_table) {
        local = uint16_t(1u << ((flags & gif_bits_mask) + 1));
        if (!read_bytes(picture_info.palette, uint16_t(3 * local)))
            return refuse(result_file_error, "the GIF file ends inside a local colour table");
        picture_info.colours = std::max(picture_info.colours, local);
        picture_info.load_palette = 1;
    }

    start_drawing();
    if (local) {
        // The screen's palette stands from here on: the local colours are merged into it.
        fresh_showing = 0;
        map_palette(picture_info.palette, int16_t(local), 2);
        if (!row_sink.to_memory) load_palette(working_palette);
    } else {
        std::memcpy(pixel_map, pixel_map_copy, sizeof pixel_map);
    }

    int code_size = next_byte();
    if (code_size < 0) return refuse(result_file_error, "the GIF file ends before an image's data");
    picture_info.code_size = uint16_t(code_size);
    picture_info.source_desc.bits = uint8_t(code_size);
    picture_info.samples = 1;
    int16_t result = lzw_decode(rect.left, rect.top, width, 0);
    fresh_showing = 0;
    return result;
}

int16_t read_plain_text(block_rect& rect) {
    const gif_text_record& h = gif.text_header;
    uint16_t grid_width = le16(h.grid_width), grid_height = le16(h.grid_height);
    uint8_t cell_width = h.cell_width, cell_height = h.cell_height;
    if (grid_width > logical_width())
        return refuse(result_size_conflict, "a GIF plain text grid wider than the logical screen");
    rect = place_block(le16(h.left), le16(h.top), grid_width, grid_height);
    rect.background = h.background;
    keep_under(rect);
    start_drawing();

    text_grid grid;
    grid.segment = row_sink.segment;
    grid.to_memory = row_sink.to_memory;
    grid.left = rect.left;
    grid.top = rect.top;
    grid.width = grid_width;
    grid.cell_width = cell_width;
    grid.cell_height = cell_height;
    grid.foreground = h.foreground;
    grid.background = h.background;
    grid.transparent = int16_t(picture_info.transparent);
    grid.translate = 1;
    if (picture_sink) grid.put = picture_sink->put;
    uint16_t per_line = cell_width ? uint16_t(grid_width / cell_width) : 0;

    // A line takes its characters from at most two sub-blocks.
    uint8_t text[2 * 255];
    int left = sub_block_size();
    while (left > 0) {
        uint16_t n = 0;
        bool second = false;
        while (n < per_line && left >= 0) {
            if (left == 0) {
                if (second) break;
                second = true;
                left = sub_block_size();
                continue;
            }
            auto take = uint16_t(std::min<int>(per_line - n, left));
            if (!read_bytes(text + n, take)) return 0;
            n = uint16_t(n + take);
            left -= take;
        }
        if (per_line == 0) {
            // No character fits a line: the text is passed over.
            for (; left > 0; --left)
                if (next_byte() < 0) return 0;
        }
        if (n) draw_text_line(grid, text, n);
        grid.top = uint16_t(grid.top + cell_height);
        if (left == 0) left = sub_block_size();
    }
    return 0;
}

int16_t read_comment() {
    for (;;) {
        int size = next_byte();
        if (size <= 0) break;
        // A sub-block is kept whole or not at all. With 3900 bytes stored, one of 200 would pass
        // the limit of 4000 and is dropped, and comment_closed then also drops smaller ones after
        // it, so the text has no gaps. The total runs across comment blocks, which are joined
        // directly.
        bool keep = !gif.comment_closed && gif.comment_total + size <= gif_comment_limit;
        if (!keep) gif.comment_closed = 1;
        if (keep && !gif_comment)
            gif_comment = static_cast<char*>(get_memory(gif_comment_limit + 1));
        int got = 0; // a file may end inside the sub-block: only the bytes read count
        // Bytes are read even when they are not kept or no memory was available, because the file
        // must reach the next size byte.
        for (; got < size; ++got) {
            int b = next_byte();
            if (b < 0) break;
            if (keep && gif_comment) gif_comment[gif.comment_total + got] = char(b);
        }
        if (keep) gif.comment_total = uint16_t(gif.comment_total + got);
    }
    if (gif_comment) {
        gif_comment_length = gif.comment_total;
        // The block was taken one byte larger than the limit, so the NUL fits even after 4000
        // bytes.
        gif_comment[gif_comment_length] = 0;
    }
    return 0;
}

// A slide show passes over a block drawn only to be disposed of.
int16_t pass_over(int16_t kind) {
    // An image has its descriptor, local table and code size before the sub-blocks, and these must
    // be stepped over first. Flags of 87h mean 3 << 8 = 768 table bytes. A text block's header was
    // already read by next_block.
    if (kind == block_image) {
        gif_image_record d;
        if (!read_bytes(reinterpret_cast<uint8_t*>(&d), sizeof d)) return 0;
        if ((d.flags & gif_colour_table) && !skip(3u << ((d.flags & gif_bits_mask) + 1))) return 0;
        if (next_byte() < 0) return 0; // the minimum code size
    }
    skip_sub_blocks();
    return 0;
}

// After a block on the screen: the bell and the waits the graphic control asked for; false
// when the user pressed ESC.
bool wait_after_block() {
    graphic_control& c = gif.control;
    if (c.user_input) dos_put_char(bell);
    if (c.delay) {
        // Hundredths of a second become clock ticks, rounded down. A delay shorter than one tick
        // gives 0 and is over at once.
        auto ticks = uint16_t(uint32_t(c.delay) * ticks_per_second / 100);
        uint32_t start = ticks_now();
        for (;;) {
            if (ticks_since(start) >= ticks) break;
            // Keys are polled only when the control asked for user input; otherwise the delay runs
            // its full time. A key other than ESC ends the wait early.
            if (c.user_input) {
                int16_t key = get_key(key_poll);
                if (key) {
                    c.user_input = 0;
                    if (key == key_esc) return false;
                    break;
                }
            }
            pc::idle(pc::wait_kind::timed);
        }
        c.delay = 0;
    } else if (c.user_input) {
        // User input without a delay waits for a key with no time limit.
        int16_t key = get_key(key_wait_scan);
        if (key == key_esc || key == -key_esc) return false;
    }
    // The control stays in gif until another one is read, so its requests are cleared here, as the
    // delay is above. Otherwise a following block without its own control would wait again.
    c.user_input = 0;
    return true;
}

void dispose(const block_rect& rect) {
    if (picture_sink && picture_sink->put_back_area()) return;
    if (gif.saved.segment) {
        restore_area();
    } else if (gif.control.disposal == dispose_background ||
               gif.control.disposal == dispose_previous) {
        picture_info.transparent = 0; // the whole rectangle takes the background
        restore_background(rect);
    }
}

int16_t decode(uint16_t destination, int16_t to_memory) {
    gif.control = graphic_control{};
    picture_info.transparent = 0;
    release_saved_area();
    release_comment();
    gif.images = 0;
    gif.started = 0;
    gif.comment_total = 0;
    gif.comment_closed = 0;
    set_row_sink(destination, to_memory);
    if (fill_buffer() == 0) return refuse(result_file_error, "the GIF file ends after its header");

    for (;;) {
        int16_t kind = next_block();
        if (kind <= 0) return kind;
        mark_image_start();
        block_rect rect;
        int16_t result;
        bool disposed =
            gif.control.disposal == dispose_background || gif.control.disposal == dispose_previous;
        if (options.slide_show && disposed)
            result = pass_over(kind);
        else if (kind == block_text)
            result = read_plain_text(rect);
        else if (kind == block_comment)
            result = read_comment();
        else
            result = read_image(rect);
        if (result != 0) {
            release_saved_area();
            return result;
        }
        if (picture_sink && kind != block_comment) {
            // A picture kept at its own size: each block as drawn, then disposed of as on the
            // screen, without the waits.
            picture_sink->image_drawn();
            if (gif.version89) dispose(rect);
        } else if (gif.version89 && !to_memory) {
            if (!wait_after_block()) {
                release_saved_area();
                return key_esc;
            }
            dispose(rect);
        }
        picture_info.transparent = 0;
    }
}

} // namespace

int16_t read_gif(int16_t pass, uint16_t destination, int16_t to_memory) {
    // Both releases are registered on either pass, so they are in place before decoding allocates
    // a comment block or a saved area.
    register_release(work_gif_comment, release_comment);
    register_release(work_frame, release_saved_area);
    if (pass == 0) return read_header();
    return decode(destination, to_memory);
}

void reset_gif() {
    // This also clears version89, so a header pass is needed before the next decode.
    gif = gif_reader{};
    gif_comment = nullptr;
    gif_comment_length = 0;
    gif_header = gif_screen_record{};
}
