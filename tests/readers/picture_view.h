// Pictures shown by the viewer as a user starts it (start-up, the command line, show_picture),
// compared with a reference at the DAC's precision: the picture a tool was given (written here
// as a PPM file), a tool's own decode of the file (any Netpbm format on its standard output),
// or the pixels a test built a file from.  Also the built viewer run headless with a screenshot.
#pragma once

#include "gif_view_fixture.h"
#include "support/temporary_folder.h"
#include "support/zelk_screenshot.h"
#include "viewer_copy.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace picture_view {

using test_support::rgb_image;
using test_support::write_ppm;
using bytes = std::vector<uint8_t>;

// A picture of width x height pixels from `colours` colours (red, green, blue each), laid out in
// runs of equal pixels across each row with a pseudo-random turn now and then, so that a
// run-length writer makes runs and literals both.
inline rgb_image run_picture(int width, int height, const std::vector<uint32_t>& colours,
                             uint32_t seed = 1) {
    rgb_image p;
    p.width = width;
    p.height = height;
    uint32_t s = seed;
    size_t at = seed % colours.size();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            s = s * 1103515245u + 12345u;
            if ((s >> 16) % 5 == 0) at = ((s >> 8) + size_t(y)) % colours.size();
            p.push(colours[at]);
        }
    return p;
}

// `count` colours spread over the colour space; with `step` 8 every component is a multiple of
// 8, which the 15-bit paths (the quantizer, hi-colour modes) keep exactly.
inline std::vector<uint32_t> colour_set(int count, int step = 1, uint32_t seed = 7) {
    std::vector<uint32_t> out;
    uint32_t s = seed;
    while (int(out.size()) < count) {
        s = s * 1664525u + 1013904223u;
        uint32_t c = 0;
        for (int k = 0; k < 3; ++k)
            c = c << 8 | (((s >> (8 * k + 5)) & 0xFF) / uint32_t(step) * uint32_t(step));
        bool seen = false;
        for (uint32_t o : out)
            seen = seen || o == c;
        if (!seen) out.push_back(c);
    }
    return out;
}

// Grey levels 0 to 255 in `count` steps, each a multiple of `step`.
inline std::vector<uint32_t> grey_set(int count, int step = 1) {
    std::vector<uint32_t> out;
    for (int i = 0; i < count; ++i) {
        uint32_t v = uint32_t(i * 255 / std::max(count - 1, 1)) / uint32_t(step) * uint32_t(step);
        out.push_back(v << 16 | v << 8 | v);
    }
    return out;
}

// A picture a tool writes, shown: a run picture of `colours` colours (grey levels when `grey`
// is set), its components multiples of `step`, written as P.PPM for `command`.
struct view_case {
    const char* what;
    int width, height;
    int colours;
    int step;
    bool grey;
    const char* command; // writes the file to show from P.PPM
    const char* switches;
    uint16_t screen_w, screen_h;
    const char* profile = "shipped";
    int bits = 6; // see expect_shown
};

class PictureViewTest : public gif_view::GifViewTest {
  protected:
    // A tool's decode: `command` run in the test folder writes a Netpbm image to its output.
    rgb_image tool_decode(const std::string& command) {
        return test_support::pnm_of("cd '" + folder.string() + "' && " + command);
    }

    // Start-up with the switches and the file on the machine `profile`, then the showing: the
    // screen's picture area (its top-left) differs from `ref` nowhere, at 6 bits a component
    // (`bits` 8: exactly).  The screen is `screen_w` x `screen_h`.
    void expect_shown(const rgb_image& ref, std::vector<std::string> switches,
                      const std::string& name, uint16_t screen_w, uint16_t screen_h,
                      const char* profile = "shipped", int bits = 6) {
        reset_mode_block(); // a VESA board's run rewrites the table it found
        start_machine(profile);
        reset_all();
        switches.insert(switches.begin(), {"/X0", "/Y0", "/Z"});
        EXPECT_EQ(view(switches, name), 0);
        pc::vga::screen_image s = screen();
        EXPECT_EQ(s.width, screen_w);
        EXPECT_EQ(s.height, screen_h);
        ASSERT_EQ(ref.pixels.size(), size_t(ref.width) * ref.height * 3);
        rgb_image part = test_support::top_left(ref, s.width, s.height);
        std::string first;
        EXPECT_EQ(differences(
                      part, s, [](int, int) { return false; }, &first, bits),
                  0u)
            << first;
    }

    // The case's picture written by its command as `name` and shown: the screen shows the
    // picture, or what `decoder` (a command writing a Netpbm image) decodes from the file.
    void show_case(const view_case& c, const std::string& name, const char* decoder = nullptr) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> colours =
            c.grey ? grey_set(c.colours, c.step) : colour_set(c.colours, c.step, 10);
        rgb_image picture = run_picture(c.width, c.height, colours, 7);
        write_ppm(folder / "P.PPM", picture);
        make(c.command);
        rgb_image ref = decoder ? tool_decode(decoder) : picture;
        ASSERT_EQ(ref.width, c.width);
        std::vector<std::string> switches;
        if (*c.switches) switches.push_back(c.switches);
        expect_shown(ref, switches, name, c.screen_w, c.screen_h, c.profile, c.bits);
    }

    void write_file(const std::string& name, const bytes& data) {
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    }
};

// The built viewer, configured for the shipped board, run headless in `folder` as a user runs it
// (`zelk --headless --screenshot out.png /x0 /y0 /z SWITCHES NAME`): the screenshot, width 0
// when the run failed.
inline rgb_image zelk_screenshot(const std::filesystem::path& folder, const std::string& switches,
                                 const std::string& name) {
    std::filesystem::path zelk = folder / "zelk";
    if (!std::filesystem::exists(zelk) && configured_viewer(folder).empty()) return {};
    return test_support::zelk_screenshot(zelk, folder, "", switches, name);
}

// Pictures written in a fresh folder from `picture` (as P.PPM) by `command`, each of `names`
// shown by the built viewer on the shipped board: the screenshot's picture area is the picture.
inline void expect_screenshots(const rgb_image& picture, const std::string& command,
                               std::initializer_list<const char*> names, int screen_w = 320,
                               int screen_h = 200) {
    test_support::temporary_folder folder{"zv"};
    write_ppm(folder / "P.PPM", picture);
    ASSERT_EQ(std::system(("cd '" + folder.string() + "' && " + command).c_str()), 0);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        rgb_image shot = zelk_screenshot(folder, "", name);
        EXPECT_EQ(shot.width, screen_w);
        EXPECT_EQ(shot.height, screen_h);
        std::string first;
        EXPECT_EQ(test_support::differences(picture, shot, &first), 0u) << first;
    }
}

} // namespace picture_view
