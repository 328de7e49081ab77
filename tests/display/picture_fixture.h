// A stand-in PC for the picture-showing tests: the default profile built from the program's own
// mode table (optionally changed first), the adapter detected and the mode lists scanned as at
// start-up, the current directory a temporary folder, every display and palette state reset,
// and `line_buffer` allocated.  A test reader can stand in the format table for one extension.
#pragma once

#include "display/adapter.h"
#include "display/colour_map.h"
#include "display/display_state.h"
#include "display/mode_scan.h"
#include "display/mode_table.h"
#include "display/palette.h"
#include "display/picture_info.h"
#include "display/placement.h"
#include "display/put_line.h"
#include "display/screen_palette.h"
#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/vga/vga.h"
#include "readers/format_table.h"
#include "run/reset_program.h"
#include "shell/dos_calls.h"
#include "shell/entry.h"
#include "shell/format.h"
#include "shell/line_buffer.h"
#include "shell/options.h"
#include "shell/work.h"
#include "support/temporary_folder.h"
#include "truecolour/palette_map.h"
#include "viewing/show_picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace picture_test {

namespace fs = std::filesystem;

// A mode entry as the mode lists hold it: 64 KB granularity, window A.
inline mode_entry mode(uint8_t kind, uint8_t dac, uint16_t ax, uint16_t bx, uint16_t width,
                       uint16_t height, uint16_t colors, uint16_t line_bytes, uint16_t max_rows,
                       uint8_t planes) {
    return {kind,       dac,      ax, bx,     0, 0, width, height, colors,
            line_bytes, max_rows, 64, planes, 0, 1, 0,     0};
}

class PictureTest : public testing::Test {
  protected:
    void SetUp() override {
        reset_mode_block();
        start_machine();
    }

    void TearDown() override {
        pc::set_idle_handler({});
        reset_mode_block();
    }

    // Builds the machine from `mode_block` as it stands and runs the start-up of the display.
    void start_machine() {
        pc::machine_setup setup;
        setup.mode_block = mode_block_bytes();
        setup.current_folder = folder.string();
        ASSERT_TRUE(start_program(setup));
        detect_adapter();
        scan_modes();
    }

    void write_file(const std::string& name, size_t size = 64) {
        std::ofstream out(folder / name, std::ios::binary);
        for (size_t i = 0; i < size; ++i)
            out.put(char(i));
    }

    test_support::temporary_folder folder{"zp"};
};

inline const pc::zeroed_bytes& vram() {
    return pc::vga::card().vram;
}

} // namespace picture_test
