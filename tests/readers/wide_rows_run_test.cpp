// True-colour rows wider than the row buffer holds, scaled to the screen (/g): a 2000 x 1500
// picture, red on its left half and green on its right, as a 24-bit BMP, Targa and TIFF file,
// on the 24-bit screen of the VESA board and on the 32K-colour screen of the shipped board.  The
// row is cut where the buffer ends, as it is without /g: each screen row shows the black of the
// margin, red, the green the buffer kept and black again, nothing else; the three files show
// alike.
#include "../viewing/zelk_runs.h"

namespace {

using namespace zelk_runs;

class WideRows : public ZelkRuns, public testing::WithParamInterface<switches_case> {};

constexpr uint32_t red = 0xFF0000, green = 0x00FF00, black = 0;

TEST_P(WideRows, AreCutCleanlyAtTheBuffer) {
    make("convert-im6.q16 -size 1000x1500 xc:red -size 1000x1500 xc:lime +append -type "
         "TrueColor BMP3:WIDE.BMP");
    make("convert-im6.q16 WIDE.BMP WIDE.TGA");
    make("convert-im6.q16 WIDE.BMP -compress none WIDE.TIF");
    rgb_image first;
    for (std::string name : {"WIDE.BMP", "WIDE.TGA", "WIDE.TIF"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(run(case_run({"--screenshot", "shot.png", "/g", "/z"}, GetParam(), name)), 0);
        rgb_image screen = shot("shot.png");
        ASSERT_GT(screen.width, 0);
        size_t rows_shown = 0;
        for (int y = 0; y < screen.height; ++y) {
            int x = 0;
            int reds = 0, greens = 0;
            for (; x < screen.width && screen.at(x, y) == black; ++x) {
            }
            for (; x < screen.width && screen.at(x, y) == red; ++x)
                ++reds;
            for (; x < screen.width && screen.at(x, y) == green; ++x)
                ++greens;
            for (; x < screen.width && screen.at(x, y) == black; ++x) {
            }
            ASSERT_EQ(x, screen.width)
                << "row " << y << " column " << x << ": " << std::hex << screen.at(x, y);
            if (reds == 0 && greens == 0) continue;
            ++rows_shown;
            // The green the buffer kept: past a third of the picture's right half.
            EXPECT_GT(greens, reds / 3) << "row " << y;
        }
        EXPECT_GT(rows_shown, size_t(screen.height / 2));
        if (first.pixels.empty())
            first = screen;
        else
            EXPECT_TRUE(screen == first) << "shows as WIDE.BMP shows";
        fs::remove(folder / "shot.png");
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, WideRows,
                         testing::Values(switches_case{"vesa_rgb24", {"--machine", "vesa", "/a"}},
                                         switches_case{"rgb15", {"/m22"}}),
                         case_label);

} // namespace
