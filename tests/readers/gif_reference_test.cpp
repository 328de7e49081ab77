// GIF files written by ImageMagick and gifsicle, shown by the viewer as a user starts it (/x0
// /y0 /z FILE.GIF, with /a or /e where the case says): the picture area of the screen equals,
// pixel for pixel at the DAC's 6-bit precision, ImageMagick's own decode of the same file.
#include "gif_view_fixture.h"

namespace {

using namespace gif_view;

class GifReferenceTest : public GifViewTest {};

// One row of the table below, filled by position. The members with defaults stand last so that
// most rows can stop at `composed`; a new member belongs at the end, with a default, or the
// existing rows shift.
struct reference_case {
    const char* what;
    // A shell command line: longer rows make A.GIF, B.GIF and C.GIF first and join the steps with
    // &&, so a failed step stops the rest.
    const char* command;  // writes P.GIF in the test folder
    // Handed over as a single argument, so a row can name one switch at most; "" adds none.
    const char* switches; // beside /X0 /Y0 /Z
    // The exact screen size expected after viewing, not the picture's: the 300x190 picture expects
    // 320x200.
    uint16_t screen_w, screen_h;
    bool composed;       // several images: compare with the composed last frame
    bool larger = false; // the picture is larger than the screen: its visible part is compared
    // Differs from the viewed file only in the MacBinary row, where P.GIF is 128 zero bytes
    // followed by A.GIF.
    const char* reference = "P.GIF"; // the file ImageMagick decodes for the comparison
};

// The plasma pictures have a fixed -seed, so that each run makes the same pixels. -colors limits
// the palette and with it the code size: up to 4 colours need 2 bits, up to 128 need 7. Two
// colours still use code size 2, the least GIF allows.
const reference_case cases[] = {
    {"GIF87a, 320x200, 256 colours",
     "convert-im6.q16 -seed 1 -size 320x200 plasma:fractal -colors 256 GIF87:P.GIF", "", 320, 200,
     false},
    {"GIF89a, 640x480", "convert-im6.q16 -seed 2 -size 640x480 plasma:fractal -colors 200 P.GIF",
     "", 640, 480, false},
    {"interlaced",
     "convert-im6.q16 -seed 3 -size 300x190 plasma:fractal -colors 100 -interlace GIF P.GIF", "",
     320, 200, false},
    {"code size 2", "convert-im6.q16 -size 200x100 gradient:navy-orange -colors 4 P.GIF", "", 320,
     200, false},
    {"code size 3", "convert-im6.q16 -seed 5 -size 201x99 plasma:fractal -colors 8 P.GIF", "", 320,
     200, false},
    {"code size 4", "convert-im6.q16 -seed 6 -size 190x120 plasma:fractal -colors 16 P.GIF", "",
     320, 200, false},
    {"code size 5", "convert-im6.q16 -seed 7 -size 170x130 plasma:fractal -colors 32 P.GIF", "",
     320, 200, false},
    {"code size 6", "convert-im6.q16 -seed 8 -size 160x140 plasma:fractal -colors 64 P.GIF", "",
     320, 200, false},
    {"code size 7", "convert-im6.q16 -seed 9 -size 150x150 plasma:fractal -colors 128 P.GIF", "",
     320, 200, false},
    {"two colours", "convert-im6.q16 -size 100x60 pattern:checkerboard -colors 2 P.GIF", "", 320,
     200, false},
    {"800x600 with /a", "convert-im6.q16 -seed 10 -size 800x600 plasma:fractal -colors 256 P.GIF",
     "/A", 800, 600, false},
    {"1024x768 with /a",
     "convert-im6.q16 -seed 11 -size 1024x768 plasma:fractal -colors 240 -interlace GIF P.GIF",
     "/A", 1024, 768, false},
    {"16 colours with /e", "convert-im6.q16 -seed 12 -size 400x300 plasma:fractal -colors 16 P.GIF",
     "/E", 640, 480, false},
    {"gifsicle, interlaced",
     "convert-im6.q16 -seed 13 -size 310x180 plasma:fractal -colors 64 A.GIF && "
     "gifsicle -i A.GIF -o P.GIF",
     "", 320, 200, false},
    {"gifsicle, several images at their places",
     "convert-im6.q16 -size 320x200 gradient:black-white -colors 8 A.GIF && "
     "convert-im6.q16 -seed 14 -size 100x60 plasma:fractal -colors 4 B.GIF && "
     "convert-im6.q16 -size 50x40 pattern:checkerboard -colors 2 C.GIF && "
     "gifsicle A.GIF -p 30,20 B.GIF -p 200,120 C.GIF -o P.GIF",
     "", 320, 200, true},
    {"gifsicle, a local colour table after the global one",
     "convert-im6.q16 -size 320x200 xc:'#102030' -colors 2 A.GIF && "
     "convert-im6.q16 -size 120x80 gradient:red-yellow -colors 4 B.GIF && "
     "gifsicle A.GIF -p 10,10 B.GIF -o P.GIF",
     "", 320, 200, true},
    {"gifsicle, a transparent image over an earlier one",
     "convert-im6.q16 -seed 15 -size 320x200 plasma:fractal -colors 16 A.GIF && "
     "convert-im6.q16 -size 90x70 xc:red -fill blue -draw 'circle 45,35 45,5' -fill yellow "
     "-draw 'rectangle 5,5 20,60' -colors 4 B.GIF && "
     "gifsicle A.GIF -t '#0000FF' -p 40,30 B.GIF -o P.GIF",
     "", 320, 200, true},
    {"gifsicle, disposal to the previous screen",
     "convert-im6.q16 -seed 16 -size 320x200 plasma:fractal -colors 32 A.GIF && "
     "convert-im6.q16 -size 150x90 gradient:white-black -colors 8 B.GIF && "
     "convert-im6.q16 -size 20x10 xc:magenta -colors 2 C.GIF && "
     "gifsicle A.GIF -D previous -p 100,60 B.GIF -D none -p 0,0 C.GIF -o P.GIF",
     "", 320, 200, true},
    {"1400x900, interlaced, with /a: rows wider than the screen end at its edge",
     "convert-im6.q16 -seed 26 -size 1400x900 plasma:fractal -colors 256 -interlace GIF P.GIF",
     "/A", 1024, 768, false, true},
    {"1000x700, 16 colours, interlaced, with /e: planar rows end at the screen's edge",
     "convert-im6.q16 -seed 27 -size 1000x700 plasma:fractal -colors 16 -interlace GIF P.GIF", "/E",
     640, 480, false, true},
    {"behind a MacBinary header",
     "convert-im6.q16 -seed 17 -size 250x150 plasma:fractal -colors 64 A.GIF && "
     "(head -c 128 /dev/zero; cat A.GIF) > P.GIF",
     "", 320, 200, false, false, "A.GIF"}, // ImageMagick reads no MacBinary header
};

TEST_F(GifReferenceTest, TheScreenShowsWhatImageMagickDecodes) {
    for (const reference_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Repeated for each row, so that no row starts from the screen the one before it left.
        start_machine();
        reset_all();
        make(c.command);
        // /X0 and /Y0 put the picture at the screen's top left corner, where the comparison
        // starts.
        std::vector<std::string> switches = {"/X0", "/Y0", "/Z"};
        if (*c.switches) switches.push_back(c.switches);
        EXPECT_EQ(view(switches, "P.GIF"), 0);
        pc::vga::screen_image s = screen();
        EXPECT_EQ(s.width, c.screen_w);
        EXPECT_EQ(s.height, c.screen_h);
        rgb_image ref = reference(c.reference, c.composed);
        // An ASSERT ends the whole test, later rows included, while the EXPECTs above let the row
        // go on.
        ASSERT_GT(ref.width, 0) << "ImageMagick decodes " << c.reference;
        // Three bytes per pixel, checked before the pixels are cut or compared.
        ASSERT_EQ(ref.pixels.size(), size_t(ref.width) * ref.height * 3);
        // The 1400x900 reference is cut to the 1024x768 pixels at its top left. The width check
        // keeps a row marked `larger` from passing with a picture that needs no clipping.
        if (c.larger) {
            ASSERT_GT(ref.width, s.width);
            ref = test_support::top_left(ref, s.width, s.height);
        }
        // Every reference pixel must have a screen pixel to be compared with. A smaller picture is
        // fine: the screen beyond it is not looked at.
        ASSERT_LE(ref.width, s.width);
        ASSERT_LE(ref.height, s.height);
        std::string first;
        EXPECT_EQ(differences(ref, s, &first), 0u) << first;
    }
}

// Checks the stored text and then the picture too, so that collecting comments must not disturb
// the drawing.
TEST_F(GifReferenceTest, CommentsWrittenByTheToolsAreKept) {
    struct comment_case {
        const char* command;
        // The whole text expected in the store, compared to its end.
        const char* text;
    };
    // Hides the table of the same name above. In the second row gifsicle -b changes P.GIF in
    // place, giving each of the two frames its own comment; the reader joins them in file order
    // with nothing between.
    const comment_case cases[] = {
        {"convert-im6.q16 -seed 18 -size 120x80 plasma:fractal -colors 32 "
         "-set comment 'Written by ImageMagick' P.GIF",
         "Written by ImageMagick"},
        {"convert-im6.q16 -seed 19 -size 120x80 plasma:fractal -colors 32 A.GIF && "
         "convert-im6.q16 -seed 20 -size 60x40 plasma:fractal -colors 16 B.GIF && "
         "gifsicle A.GIF -p 10,10 B.GIF -o P.GIF && "
         "gifsicle -b P.GIF --comment 'first frame' '#0' --comment 'second frame' '#1'",
         "first framesecond frame"},
    };
    for (const comment_case& c : cases) {
        SCOPED_TRACE(c.command);
        start_machine();
        reset_all();
        make(c.command);
        EXPECT_EQ(view({"/X0", "/Y0", "/Z"}, "P.GIF"), 0);
        // The text is still there after view() has returned; it is given up by
        // release_work(work_gif_comment).
        ASSERT_NE(gif_comment, nullptr);
        EXPECT_STREQ(gif_comment, c.text);
        // Composed for both rows: the second file's 60x40 image lies at 10,10 over the 120x80 one,
        // and for a single image the composed frame is that image.
        rgb_image ref = reference("P.GIF", true);
        EXPECT_EQ(differences(ref, screen()), 0u);
    }
}

} // namespace
