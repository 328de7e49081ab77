// The viewer started as start-up starts it (adapter detection, the command line, the mode
// scan), with the GIF reader in the format table, showing a file through the picture-showing
// entry; the screen read back as the monitor shows it; and ImageMagick's own decode of a file as
// the reference.
#pragma once

#include "../shell/shell_fixture.h"
#include "support/commands.h"
#include "support/decoded.h"

#include "display/palette.h"
#include "input/get_key.h"
#include "platform/keyboard.h"
#include "platform/vga/scan_out.h"
#include "readers/format_table.h"
#include "readers/gif.h"
#include "readers/input.h"
#include "truecolour/palette_map.h"
#include "viewing/show_picture.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace gif_view {

using bytes = std::vector<uint8_t>;

using test_support::output_of;

using test_support::rgb_image;

class GifViewTest : public shell_test::ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        reset_all();
    }

    void reset_all() {
        reset_program();
        format_table[0].reader = read_gif; // GIF
        format_table[9].reader = read_gif; // FRA
    }

    // Start-up with the switches and the file.
    void start_viewer(std::vector<std::string> switches, const std::string& name) {
        detect_adapter();
        options.hicolor = 0;
        switches.push_back(name);
        EXPECT_EQ(parsed(switches), mode_file);
        scan_modes();
        if (options.ega_only || !display.vga_present) options.color256 = 0;
    }

    // Start-up, then the showing of the file: its result.
    int16_t view(std::vector<std::string> switches, const std::string& name) {
        start_viewer(std::move(switches), name);
        return show_picture(entry.current_path, 0, 0);
    }

    // A picture written by a shell command (its output file named in it).
    void make(const std::string& command) {
        std::string line = "cd '" + folder.string() + "' && " + command;
        ASSERT_EQ(std::system(line.c_str()), 0) << command;
    }

    // ImageMagick's decode: the first frame, or the frames composed up to the last one.
    rgb_image reference(const std::string& name, bool composed = false) {
        return composed ? test_support::decoded(folder / name, "", "-coalesce -delete 0--2")
                        : test_support::decoded(folder / name, "[0]");
    }

    static pc::vga::screen_image screen() { return pc::vga::scan_out(); }

    // Pixels of the picture area (from the top-left of the screen) that differ from the
    // reference in the top `bits` bits of a component (6: the DAC's precision; 5: a 15-bit
    // mode's; 8: exactly); `skip` passes over pixels the test leaves out.
    template <typename Skip>
    static size_t differences(const rgb_image& ref, const pc::vga::screen_image& s, Skip skip,
                              std::string* first = nullptr, int bits = 6) {
        size_t count = 0;
        for (int y = 0; y < ref.height; ++y)
            for (int x = 0; x < ref.width; ++x) {
                if (skip(x, y)) continue;
                const uint8_t* r = ref.pixel(x, y);
                uint32_t p = s.pixels[size_t(y) * s.width + x];
                uint8_t shown[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
                bool same = true;
                for (int c = 0; c < 3; ++c)
                    same = same && (shown[c] >> (8 - bits)) == (r[c] >> (8 - bits));
                if (same) continue;
                if (count++ == 0 && first) {
                    char text[120];
                    std::snprintf(text, sizeof text, "(%d, %d): shown %06X, reference %02X%02X%02X",
                                  x, y, p, r[0], r[1], r[2]);
                    *first = text;
                }
            }
        return count;
    }

    static size_t differences(const rgb_image& ref, const pc::vga::screen_image& s,
                              std::string* first = nullptr) {
        return differences(
            ref, s, [](int, int) { return false; }, first);
    }
};

} // namespace gif_view
