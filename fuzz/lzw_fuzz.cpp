// lzw_decode alone on a hostile stream: a 14-byte header of decoder settings, then the
// compressed bytes, which are the picture file the decoder reads through `input_buffer`.  The
// rows go into a picture frame of 256 x 160 pixels with guard bytes behind it.
//
// Header:  0     bit 0 TIFF mode; bit 1 interlaced; bits 2-4 the display's pixel class (0-4:
//                classes 1-5, else 1); bit 5 a transparent colour; bit 7 the doubled display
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

#include "readers/lzw.h"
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

void fail(const char* what) {
    std::fprintf(stderr, "lzw_decode: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < header_size) return 0;
    const uint8_t* h = data;
    fuzz_pc::write_host_file(fuzz_pc::folder() / "PIC.DAT", data + header_size, size - header_size);
    fuzz_pc::start_machine("shipped");
    fuzz_pc::free_memory_record before = fuzz_pc::free_memory_now();

    uint8_t class_index = (h[0] >> 2) & 7;
    pixel_class c = classes[class_index < 5 ? class_index : 0];
    uint32_t frame_size = uint32_t(frame_w) * frame_h * c.bytes_pp;
    uint16_t frame_segment = 0;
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
    options.color256 = 1;
    display.double_size = (h[0] & 0x80) != 0;
    if (h[13]) {
        display.scaling = 1;
        display.scale = uint32_t(h[13]) * 62500;
        display.first_row = 1;
    }
    lzw_output = {frame_segment, 1};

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

    lzw_decode(le16_at(h + 7), le16_at(h + 9), le16_at(h + 3), h[0] & 1);

    if (input_offset() > size - header_size) fail("the cursor left the file");
    uint8_t guard[guard_bytes];
    pc::read_block(pc::linear(frame_segment, 0) + frame_size, guard, guard_bytes);
    for (uint8_t g : guard)
        if (g != guard_value) fail("a row went past the frame");
    // release_work frees the frame with the rest.
    fuzz_pc::expect_all_returned(before, "lzw_decode");
    return 0;
}
