// A stand-in PC for the readers' unit tests: the shipped board, the current directory a
// temporary folder, the program's state as at start-up, `line_buffer`, the input buffer and
// the LZW tables held as a showing holds them, and a picture frame in conventional memory that
// rows can be decoded into (so that a test reads the pixels back byte for byte).
#pragma once

#include "display/colour_map.h"
#include "display/display_state.h"
#include "display/mode_table.h"
#include "display/picture_info.h"
#include "display/put_line.h"
#include "input/get_key.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "readers/format_table.h"
#include "readers/input.h"
#include "readers/lzw.h"
#include "readers/row_sink.h"
#include "run/reset_program.h"
#include "shell/dos_calls.h"
#include "shell/format.h"
#include "shell/line_buffer.h"
#include "shell/options.h"
#include "shell/work.h"
#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace reader_test {

namespace fs = std::filesystem;
using bytes = std::vector<uint8_t>;

inline void write_host_file(const fs::path& path, const bytes& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

inline bytes read_host_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ReaderTest : public testing::Test {
  protected:
    void SetUp() override {
        reset_mode_block();
        pc::machine_setup setup;
        setup.mode_block = mode_block_bytes();
        setup.current_folder = folder.string();
        ASSERT_TRUE(start_program(setup));
    }

    void TearDown() override {
        release_work(work_all);
        pc::set_idle_handler({});
    }

    // The picture file as the picture-showing step leaves it for a reader: open, at offset 0.
    void open_picture(const bytes& data, const char* name = "PIC.GIF") {
        write_host_file(folder / name, data);
        if (picture_file) close_file(picture_file);
        picture_file = open_file(name, 0);
        ASSERT_NE(picture_file, 0);
    }

    void hold_buffers(uint16_t input_bytes = input_buffer_limit) {
        ASSERT_TRUE(hold_input_buffer(input_bytes));
        ASSERT_TRUE(hold_lzw_tables());
    }

    // A frame of width x height one-byte pixels, every byte `fill`, that put_line writes into.
    void make_frame(uint16_t width, uint16_t height, uint8_t fill = 0xEE, uint8_t bytes_pp = 1) {
        uint32_t size = uint32_t(width) * height * bytes_pp;
        ASSERT_EQ(dos_allocate(uint16_t(size / 16 + 1), frame_segment), 0);
        pc::fill_block(pc::linear(frame_segment, 0), fill, size);
        display.frame_segment = frame_segment;
        banks.frame_mode = 1;
        display_state.shown_w = width;
        display_state.shown_h = display_state.rows_held = height;
        display_state.row_limit = height;
        display_state.bytes_pp = bytes_pp;
        display_state.kind = bytes_pp == 1 ? 1 : 4;
        options.color256 = 1;
        frame_w = width;
        frame_h = height;
        frame_b = bytes_pp;
        set_row_sink(frame_segment, 1);
    }

    bytes frame() const {
        bytes out(size_t(frame_w) * frame_h * frame_b);
        pc::read_block(pc::linear(frame_segment, 0), out.data(), out.size());
        return out;
    }

    test_support::temporary_folder folder{"zr"};
    uint16_t frame_segment = 0;
    uint16_t frame_w = 0, frame_h = 0;
    uint8_t frame_b = 1;
};

// One reader's two passes over a file: the header pass with the file open as the showing leaves
// it, and the decode pass into a frame of the picture's size (at most 4096 across, every byte
// EE before), red first where the frame holds 24-bit pixels.
class ReaderPassTest : public ReaderTest {
  protected:
    ReaderPassTest(reader_function reader, const char* name) : reader(reader), name(name) {}

    int16_t header(const bytes& file) {
        open_picture(file, name);
        hold_buffers();
        return reader(0, 0, 0);
    }

    int16_t decode(uint8_t bytes_pp = 1) {
        make_frame(std::min<uint16_t>(std::max<uint16_t>(picture_info.width, 1), 4096),
                   std::max<uint16_t>(picture_info.height, 1), 0xEE, bytes_pp);
        display_state.rgb_order = 1;
        return reader(1, frame_segment, 1);
    }

    // A damaged file: the header pass's code, and the decode pass's when the header pass
    // accepts the file.
    struct damage_case {
        const char* what;
        bytes file;
        int16_t header;
        int16_t decode;
    };

    void expect_codes(const damage_case& c) {
        SCOPED_TRACE(c.what);
        int16_t h = header(c.file);
        EXPECT_EQ(h, c.header);
        if (h >= 0) {
            EXPECT_EQ(decode(), c.decode);
        }
    }

    reader_function reader;
    const char* name;
};

// Pixels of a width x height image, value (x * a + y * b + c) mod colours (a simple pattern), or
// pseudo-random ones (harder to compress) with a = 0.
inline bytes pattern(int width, int height, int colours, int a = 0, int b = 0, uint32_t seed = 1) {
    bytes p(size_t(width) * height);
    uint32_t s = seed;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            s = s * 1103515245u + 12345u;
            int v = a ? x * a + y * b + int(seed) : int(s >> 16);
            p[size_t(y) * width + x] = uint8_t(v % colours);
        }
    return p;
}

} // namespace reader_test
