// The built viewer run as a user runs it, `zelk --headless --screenshot out.png /x0 /y0 /z FILE`,
// on TIFF files written by ImageMagick and tiffcp, MacPaint files written by pbmtomacp (with and
// without a MacBinary header) and IFF files built chunk by chunk: the picture area of the
// screenshot equals the tool's decode of the file (tifftopnm, macptopbm, ffmpeg) at the DAC's
// 6-bit precision.
#include "iff_builder.h"
#include "picture_reference.h"
#include "support/temporary_folder.h"
#include "support/zelk_screenshot.h"
#include "viewer_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using picture_reference::pnm_output;
using test_support::rgb_image;

// One run of the viewer and the tool's decode to hold against it. The command is null for the two
// IFF files, which the test writes itself before the loop; screen_w and screen_h are the size of
// the mode that the viewer must choose for the picture.
struct run_case {
    const char* what;
    const char* command;   // writes the file
    const char* file;      // its name
    const char* reference; // writes the tool's decode to standard output
    const char* machine;
    int screen_w, screen_h;
};

const run_case cases[] = {
    {"TIFF, 256-colour palette, LZW, big-endian, strips of 5 rows",
     "convert-im6.q16 -seed 41 -size 320x200 plasma:fractal -colors 180 -type palette A.TIF && "
     "tiffcp -c lzw -B -r 5 A.TIF P.TIF",
     "P.TIF", "tifftopnm P.TIF", "shipped", 320, 200},
    {"TIFF, 4-bit grey, PackBits",
     "convert-im6.q16 -seed 42 -size 300x180 plasma:fractal -colorspace gray -depth 4 A.TIF && "
     "tiffcp -c packbits -r 11 A.TIF P.TIF",
     "P.TIF", "tifftopnm P.TIF", "shipped", 320, 200},
    {"TIFF, bilevel, plain",
     "convert-im6.q16 -seed 43 -size 310x190 plasma:fractal -monochrome pbm:- | pnmtotiff > P.TIF",
     "P.TIF", "tifftopnm P.TIF", "shipped", 320, 200},
    {"TIFF, RGB, LZW with differencing, in a 24-bit mode",
     "convert-im6.q16 -seed 44 -size 640x480 plasma:fractal -depth 8 -compress lzw P.TIF", "P.TIF",
     "tifftopnm P.TIF", "vesa", 640, 480},
    {"MacPaint",
     "convert-im6.q16 -seed 45 -size 576x720 plasma:fractal -monochrome pbm:- | pbmtomacp > P.MAC",
     "P.MAC", "macptopbm P.MAC", "shipped", 640, 480},
    {"MacPaint behind a MacBinary header",
     "convert-im6.q16 -seed 46 -size 576x720 plasma:fractal -monochrome pbm:- | pbmtomacp > A.MAC "
     "&& (printf '\\000\\001P'; head -c 125 /dev/zero; cat A.MAC) > P.MAC",
     "P.MAC", "tail -c +129 P.MAC | macptopbm", "shipped", 640, 480},
    {"ILBM, 5 planes, ByteRun1", nullptr, "P.LBM",
     "ffmpeg -v error -i P.LBM -frames:v 1 -f image2pipe -vcodec ppm -", "shipped", 320, 200},
    {"PBM, odd width", nullptr, "P.IFF",
     "ffmpeg -v error -i P.IFF -frames:v 1 -f image2pipe -vcodec ppm -", "shipped", 320, 200},
};

TEST(FormatsZelkRun, TheScreenshotShowsWhatTheToolDecodes) {
    test_support::temporary_folder folder{"zf"};
    fs::path zelk = configured_viewer(folder);
    ASSERT_FALSE(zelk.empty()) << "the shipped board's configuration file";
    shell_test::write_host_file(folder / "P.LBM",
                                iff_test::build_iff(iff_test::picture(false, 300, 180, 5, true)));
    shell_test::write_host_file(folder / "P.IFF",
                                iff_test::build_iff(iff_test::picture(true, 301, 190, 8, false)));
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string in = "cd '" + folder.string() + "' && ";
        if (c.command) {
            ASSERT_EQ(std::system((in + c.command).c_str()), 0);
        }
        rgb_image shot = test_support::zelk_screenshot(
            zelk, folder, std::string("--machine ") + c.machine, "", c.file);
        rgb_image ref = pnm_output(folder, std::string(c.reference) + " 2>/dev/null");
        EXPECT_EQ(shot.width, c.screen_w);
        EXPECT_EQ(shot.height, c.screen_h);
        ASSERT_GT(ref.width, 0);
        std::string first;
        EXPECT_EQ(test_support::differences(test_support::top_left(ref, shot.width, shot.height),
                                            shot, &first),
                  0u)
            << first;
    }
}

} // namespace
