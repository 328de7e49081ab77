// Text over a true-colour picture can be read in every kind of mode: the name box (Alt+F) over
// a 24-bit BMP shows the name in the 256- and 16-colour modes, whose palette the quantizer
// makes from the picture, and in the 15-, 24- and 32-bit modes; so over a picture of many
// colours and over pictures of one colour, black or white, whose palettes have one colour.
#include "../viewing/zelk_runs.h"

namespace {

using namespace zelk_runs;

class TextOverTrueColour : public ZelkRuns, public testing::WithParamInterface<switches_case> {};

TEST_P(TextOverTrueColour, TheNameBoxCanBeRead) {
    make("convert-im6.q16 -seed 3 -size 320x200 plasma:fractal -type TrueColor BMP3:MANY.BMP");
    make("convert-im6.q16 -size 320x200 xc:black -type TrueColor BMP3:BLACK.BMP");
    make("convert-im6.q16 -size 320x200 xc:white -type TrueColor BMP3:WHITE.BMP");
    for (std::string name : {"MANY.BMP", "BLACK.BMP", "WHITE.BMP"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(run(case_run({"--keys", "Alt+F shot:box.png", "/x0", "/y0"}, GetParam(), name)),
                  0);
        rgb_image screen = shot("box.png");
        // Mode 13h writes in the BIOS's 8 x 8 font.
        int row_height = GetParam().switches[0] == "/m1" ? 8 : 16;
        EXPECT_EQ(screen_text(screen, 0, 0, int(name.size()), row_height), name);
        fs::remove(folder / "box.png");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TextOverTrueColour,
    testing::Values(switches_case{"colours256_320", {"/m1"}},
                    switches_case{"colours256_640", {"/m4"}},
                    switches_case{"colours256_800", {"/m5"}}, switches_case{"colours16", {"/e"}},
                    switches_case{"rgb15", {"/m22"}},
                    switches_case{"vesa_colours256", {"--machine", "vesa", "/m4"}},
                    // The VESA board's 32K-colour modes lie past the ten slots of its hi-colour
                    // list: /m23 and /m24 quantize to 256 colours.
                    switches_case{"vesa_m23", {"--machine", "vesa", "/m23"}},
                    switches_case{"vesa_m24", {"--machine", "vesa", "/m24"}},
                    switches_case{"vesa_rgb24", {"--machine", "vesa", "/m43"}},
                    switches_case{"vesa_rgb32", {"--machine", "vesa"}}),
    case_label);

} // namespace
