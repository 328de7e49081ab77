// "P" over a picture the viewer shows, the keys typed as a user types them: the viewing key,
// the answer to "Do you want to convert to PIC? " and, on the 16-colour screens, to the form's
// question.  ffmpeg's decode of the file is the screen the save started from.
#include "../readers/picture_runs.h"
#include "../viewing/view_fixture.h"

#include "display/display_state.h"
#include "display/palette.h"
#include "display/screen_palette.h"

namespace {

using namespace view_test;
using test_support::rgb_image;

// The nearest of the EGA levels 0, 85, 170 and 255 to a component.
uint8_t ega_level(uint8_t c) {
    return uint8_t((c + 42) / 85 * 85);
}

class PictorView : public ViewTest {
  protected:
    // The picture's area of the screen at the DAC's 6 bits a component; in the PC Paint form
    // on a screen whose colours are in the DAC, the EGA colours nearest to them.
    rgb_image screen_area(int width, int height, bool nearest_ega) {
        pc::vga::screen_image s = screen();
        std::map<uint32_t, uint32_t> ega; // a colour as shown, and its EGA colour
        for (int i = 0; i < 16 && nearest_ega; ++i) {
            const uint8_t* c = working_palette + 3 * i;
            uint32_t dac = 0, level = 0;
            for (int k = 0; k < 3; ++k) {
                uint8_t v = uint8_t(c[k] >> 2);
                dac = dac << 8 | uint8_t(v << 2 | v >> 4);
                level = level << 8 | ega_level(c[k]);
            }
            ega[dac] = level;
        }
        rgb_image r{width, height, {}};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint32_t p = s.pixels[size_t(y) * s.width + size_t(x)];
                r.push((nearest_ega ? ega.at(p) : p) & 0xFCFCFC);
            }
        return r;
    }
};

TEST_F(PictorView, PWritesTheScreenInTheFormAnswered) {
    struct view_case {
        std::vector<std::string> switches;
        std::vector<char> keys; // after "P" and the answer to the conversion question
        uint8_t plane_info;
    };
    const view_case cases[] = {
        {{"/z", "/x0", "/y0"}, {}, 0x08},
        {{"/e", "/z", "/x0", "/y0"}, {'Y'}, 0x31},
        {{"/e", "/z", "/x0", "/y0"}, {'N'}, 0x04},
    };
    make("convert-im6.q16 -seed 5 -size 320x200 plasma:fractal +dither -colors 64 P.GIF");
    for (const view_case& c : cases) {
        SCOPED_TRACE(c.switches[0] + " " + std::string(c.keys.begin(), c.keys.end()));
        restart();
        ASSERT_GE(view(c.switches, "P.GIF"), 0);
        bool nearest = c.plane_info == 0x04 && display_state.dac;
        rgb_image before = screen_area(320, 200, nearest);
        std::vector<step> script{key('P'), key('Y')};
        for (char k : c.keys)
            script.push_back(key(k));
        script.push_back(enter);
        EXPECT_EQ(commands(script), 0);
        fs::path file = folder / "p.pic";
        ASSERT_TRUE(fs::exists(file));
        std::ifstream in(file, std::ios::binary);
        std::vector<char> head(11);
        in.read(head.data(), 11);
        EXPECT_EQ(uint8_t(head[10]), c.plane_info);
        rgb_image written = test_support::ffmpeg_decoded(file);
        written.recolour([](uint32_t p) { return p & 0xFCFCFC; });
        EXPECT_TRUE(written == before);
        fs::remove(file);
    }
}

} // namespace
