// The viewing commands through the built viewer as a user drives it headless: keys and clicks
// from --keys, the screen read back from --screenshot, compared with the picture as ImageMagick
// decodes it and with the screen before the keys.
#include "zelk_runs.h"

namespace {

using namespace zelk_runs;

// The 6-bit DAC value of an 8-bit component as the monitor shows it.
uint32_t shown(uint32_t rgb) {
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        uint32_t v = (rgb >> shift & 0xFF) >> 2;
        out |= (v << 2 | v >> 4) << shift;
    }
    return out;
}

class ViewRun : public ZelkRuns {
  protected:
    void SetUp() override {
        ZelkRuns::SetUp();
        // 640 x 500 in the 640 x 480 mode: 20 rows below the screen; black in its palette.
        make("convert-im6.q16 -seed 8 -size 640x500 plasma:fractal +dither -colors 100 -fill black "
             "-draw 'rectangle 0,495 9,499' P.GIF");
        picture = decoded(folder / "P.GIF", "[0]");
        ASSERT_EQ(run({"--screenshot", "plain.png", "/z", "/m4", "P.GIF"}), 0);
        plain = shot("plain.png");
        ASSERT_EQ(plain.width, 640);
    }

    rgb_image shot_after(const std::string& keys, const std::vector<std::string>& more = {}) {
        std::vector<std::string> args{"--keys", keys, "--screenshot", "after.png"};
        args.insert(args.end(), more.begin(), more.end());
        for (const char* a : {"/z", "/m4", "P.GIF"})
            args.push_back(a);
        EXPECT_EQ(run(args), 0) << keys;
        rgb_image after = shot("after.png");
        fs::remove(folder / "after.png");
        return after;
    }

    // Screen rows that differ from the plain screen.
    size_t rows_changed(const rgb_image& after) {
        size_t rows = 0;
        for (int y = 0; y < plain.height; ++y)
            for (int x = 0; x < plain.width; ++x)
                if (after.at(x, y) != plain.at(x, y)) {
                    ++rows;
                    break;
                }
        return rows;
    }

    rgb_image picture, plain;
};

TEST_F(ViewRun, TheScreenAfterTheKeysIsWhatTheKeysPredict) {
    struct run_case {
        const char* keys;
        std::vector<std::string> host;
        int scrolled;     // picture row at the top of the screen, or -1: not compared so
        bool same;        // the screen equals the plain one
        size_t help_rows; // text rows of 16 lines the help covers (0: none)
    };
    const run_case cases[] = {
        {"Up Up Up", {}, 3, false, 0}, {"PgUp PgUp PgUp", {}, 20, false, 0}, // the limit
        {"PgUp PgDn", {}, 0, true, 0}, {"/ Esc", {}, -1, true, 0},
        {"/", {}, -1, false, 26},      {"rclick:300,300", {}, -1, false, 26},
        {"V V", {}, -1, true, 0},      {"F2 Alt+F10", {}, -1, true, 0},
        {"Alt+X n", {}, -1, true, 0},  {"click:300,300 V V", {"--machine", "nomouse"}, -1, true, 0},
    };
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.keys);
        rgb_image after = shot_after(c.keys, c.host);
        ASSERT_EQ(after.width, 640);
        if (c.scrolled >= 0) {
            size_t wrong = 0;
            for (int y = 0; y < 480; y += 5)
                for (int x = 0; x < 640; x += 5)
                    wrong += after.at(x, y) != shown(picture.at(x, y + c.scrolled));
            EXPECT_EQ(wrong, 0u);
        }
        if (c.same) {
            EXPECT_EQ(after, plain);
        }
        if (c.help_rows) {
            EXPECT_EQ(rows_changed(after), c.help_rows * 16);
        }
    }
    EXPECT_TRUE(fs::exists(folder / "P.GIF"));
}

TEST_F(ViewRun, AltXAnsweredYDeletesTheFile) {
    shot_after("Alt+X y");
    EXPECT_FALSE(fs::exists(folder / "P.GIF"));
}

TEST_F(ViewRun, TheOverlayDrawsTheSecondFileAtTheTypedPlace) {
    make("convert-im6.q16 -size 40x30 xc:black S.GIF");
    rgb_image after = shot_after("F text:S Enter text:100 Enter text:50 Enter");
    size_t inside = 0, outside = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            bool in = x >= 100 && x < 140 && y >= 50 && y < 80;
            if (in)
                inside += after.at(x, y) != 0;
            else
                outside += after.at(x, y) != plain.at(x, y);
        }
    EXPECT_EQ(inside, 0u) << "black from the screen's palette";
    EXPECT_EQ(outside, 0u);
}

} // namespace
