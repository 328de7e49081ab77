// The built viewer run as a user runs it, `zelk --headless --screenshot out.png /x0 /y0 /z
// FILE.GIF`, on GIF files written by ImageMagick and gifsicle: the picture area of the
// screenshot equals ImageMagick's own decode of the file at the DAC's 6-bit precision.
#include "support/decoded.h"
#include "support/temporary_folder.h"
#include "support/zelk_screenshot.h"
#include "viewer_copy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using test_support::output_of;

using test_support::decoded;
using test_support::rgb_image;

// The command runs inside the temporary folder. screen_w and screen_h are the expected size of the
// screenshot, which can exceed the picture: the /e case puts 500x400 on 640x480.
struct run_case {
    const char* what;
    const char* command; // writes P.GIF
    const char* switches;
    int screen_w, screen_h;
};

const run_case cases[] = {
    {"320x200, GIF87a",
     "convert-im6.q16 -seed 21 -size 320x200 plasma:fractal -colors 256 "
     "GIF87:P.GIF",
     "", 320, 200},
    {"640x480, interlaced by gifsicle",
     "convert-im6.q16 -seed 22 -size 640x480 plasma:fractal "
     "-colors 128 A.GIF && gifsicle -i A.GIF -o P.GIF",
     "", 640, 480},
    {"800x600 with /a", "convert-im6.q16 -seed 23 -size 800x600 plasma:fractal -colors 256 P.GIF",
     "/a", 800, 600},
    {"1024x768 with /a",
     "convert-im6.q16 -seed 24 -size 1024x768 plasma:fractal -colors 64 "
     "P.GIF",
     "/a", 1024, 768},
    {"16 colours with /e",
     "convert-im6.q16 -seed 25 -size 500x400 plasma:fractal -colors 16 "
     "P.GIF",
     "/e", 640, 480},
};

TEST(GifZelkRun, TheScreenshotShowsWhatImageMagickDecodes) {
    test_support::temporary_folder folder{"zg"};
    fs::path zelk = configured_viewer(folder);
    ASSERT_FALSE(zelk.empty()) << "the shipped board's configuration file";
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string in = "cd '" + folder.string() + "' && ";
        ASSERT_EQ(std::system((in + c.command).c_str()), 0);
        rgb_image shot = test_support::zelk_screenshot(zelk, folder, "", c.switches, "P.GIF");
        rgb_image ref = decoded(folder / "P.GIF", "[0]");
        EXPECT_EQ(shot.width, c.screen_w);
        EXPECT_EQ(shot.height, c.screen_h);
        ASSERT_EQ(ref.pixels.size(), size_t(ref.width) * ref.height * 3);
        ASSERT_EQ(shot.pixels.size(), size_t(shot.width) * shot.height * 3);
        ASSERT_LE(ref.width, shot.width);
        ASSERT_LE(ref.height, shot.height);
        std::string first;
        EXPECT_EQ(test_support::differences(ref, shot, &first), 0u) << first;
    }
}

} // namespace
