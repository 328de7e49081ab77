// lzw_decode alone on a hostile stream: a 14-byte header of decoder settings, then the
// compressed bytes, which are the picture file the decoder reads through `input_buffer`.  The
// rows go into a picture frame of 256 x 160 pixels with guard bytes behind it, or onto the
// screen in a 640 x 480 mode of the pixel class: on the shipped board for 256 colours and 15-bit
// colour, on the VESA board for 24 and 32 bits (and into the frame when no board has the mode).
//
// Header:  0     bit 0 TIFF mode; bit 1 interlaced; bits 2-4 the display's pixel class (0-4:
//                classes 1-5, else 1); bit 5 a transparent colour; bit 6 the screen instead of
//                the frame; bit 7 the doubled display
//          1     code size (GIF) or bits per sample (TIFF), as the file gives it
//          2     samples per pixel
//          3-4   width, 5-6 image height, 7-8 x, 9-10 y (little-endian, as given)
//          11    the transparent index
//          12    input buffer size: 16 << (n mod 12) bytes, at most 32767
//          13    the scale in 1/16 steps (0: no scaling)
//
// Checks besides the sanitizers: the decoder hands back a cursor inside the file, writes
// nothing past the frame and gives back every block it took.
#include "fuzz_pc.h"

#include "display/placement.h"
#include "readers/lzw.h"
#include "readers/tiff.h"
#include "shell/dos_calls.h"

#include <algorithm>

namespace {

constexpr size_t header_size = 14;
constexpr uint16_t frame_w = 256;
constexpr uint16_t frame_h = 160;
constexpr uint32_t guard_bytes = 256;
constexpr uint8_t guard_value = 0xA5;

struct pixel_class {
    uint8_t kind;
    uint8_t bytes_pp;
};

constexpr pixel_class classes[] = {{1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 4}};

uint16_t le16_at(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// The frame with its guard bytes: rows of `frame_w` pixels, `frame_h` of them.
uint16_t frame_segment = 0;
uint32_t frame_size = 0;

void fail(const char* what) {
    std::fprintf(stderr, "lzw_decode: %s\n", what);
    std::abort();
}

void rows_to_frame(const pixel_class& c) {
    frame_size = uint32_t(frame_w) * frame_h * c.bytes_pp;
    if (dos_allocate(uint16_t((frame_size + guard_bytes) / 16 + 1), frame_segment) != 0)
        fail("no frame");
    pc::fill_block(pc::linear(frame_segment, 0), 0xEE, frame_size);
    pc::fill_block(pc::linear(frame_segment, 0) + frame_size, guard_value, guard_bytes);
    display.frame_segment = frame_segment;
    banks.frame_mode = 1;
    display_state.shown_w = frame_w;
    display_state.shown_h = display_state.rows_held = display_state.row_limit = frame_h;
    display_state.bytes_pp = c.bytes_pp;
    display_state.kind = c.kind;
    set_row_sink(frame_segment, 1);
}

void check_frame() {
    uint8_t guard[guard_bytes];
    pc::read_block(pc::linear(frame_segment, 0) + frame_size, guard, guard_bytes);
    for (uint8_t g : guard)
        if (g != guard_value) fail("a row went past the frame");
}

// The 640 x 480 mode of the class in the lists; nullptr when there is none.
const mode_entry* mode_of(uint8_t kind) {
    for (const mode_entry* list : {mode_block.modes256, mode_block.modes_hi})
        for (size_t i = 0; i < mode_list_slots && list[i].width; ++i)
            if (list[i].kind == kind && list[i].width == 640 && list[i].height == 480)
                return &list[i];
    return nullptr;
}

// The mode switched on as a showing switches it, for a picture of the frame's size.
bool rows_to_screen(const pixel_class& c) {
    detect_adapter();
    const mode_entry* e = mode_of(c.kind);
    if (!e) return false;
    picture_info.width = frame_w;
    picture_info.height = frame_h;
    display.entry = e;
    apply_mode(*e);
    if (set_mode(e->bios_ax, e->bios_bx, e->bios_cx, e->bios_dx) != 0) return false;
    banks.placement_pending = 1;
    set_row_sink(0xA000, 0);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < header_size) return 0;
    const uint8_t* h = data;
    fuzz_pc::write_host_file(fuzz_pc::folder() / "PIC.DAT", data + header_size, size - header_size);
    uint8_t class_index = (h[0] >> 2) & 7;
    const pixel_class& c = classes[class_index < 5 ? class_index : 0];
    bool screen = (h[0] & 0x40) != 0;
    fuzz_pc::run_end end;
    fuzz_pc::start_machine(screen && c.kind > 2 ? "vesa" : "shipped");
    options.color256 = 1;
    if (screen) screen = rows_to_screen(c);
    fuzz_pc::free_memory_record before = fuzz_pc::free_memory_now();
    if (!screen) rows_to_frame(c);
    display.double_size = (h[0] & 0x80) != 0;
    if (h[13]) {
        display.scaling = 1;
        display.scale = uint32_t(h[13]) * 62500;
        display.first_row = 1;
    }

    picture_info.code_size = h[1];
    picture_info.samples = h[2];
    picture_info.image_height = le16_at(h + 5);
    picture_info.interlaced = (h[0] & 0x02) != 0;
    picture_info.transparent = (h[0] & 0x20) != 0;
    picture_info.transparent_index = h[11];

    picture_file = open_file("PIC.DAT", 0);
    if (!picture_file) fail("cannot open its file");
    auto buffer_size = uint16_t(std::min<uint32_t>(16u << (h[12] % 12), input_buffer_limit));
    if (!hold_input_buffer(buffer_size) || !hold_lzw_tables()) fail("no buffers");
    fill_buffer();

    bool tiff = h[0] & 1;
    lzw_decode(le16_at(h + 7), le16_at(h + 9), le16_at(h + 3), tiff,
               tiff ? tiff_rows() : index_rows);

    if (input_offset() > size - header_size) fail("the cursor left the file");
    if (!screen) check_frame();
    // release_work frees the frame with the rest.
    fuzz_pc::expect_all_returned(before, "lzw_decode");
    return 0;
}
