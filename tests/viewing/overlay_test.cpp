// The overlay of a second file ("F"): the name and the offsets asked in a box, the second
// picture drawn at the offsets in the screen's mode over the first, its colours found in the
// screen's palette; ESC at any question changes nothing.  And the viewing commands between the
// images of a multi-image GIF, which must leave the reader able to go on.
#include "view_fixture.h"

#include "shell/messages.h"
#include "shell/work.h"

namespace {

using namespace view_test;

class Overlay : public ViewTest {
  protected:
    // The first picture: a 640 x 480 plasma whose palette also holds pure red and white; the
    // second, S.GIF: 60 x 40 red with a white square.
    void SetUp() override {
        ViewTest::SetUp();
        make("convert-im6.q16 -seed 3 -size 640x480 plasma:fractal +dither -colors 100 -fill red "
             "-draw 'rectangle 600,440 639,459' -fill white -draw 'rectangle 600,460 639,479' "
             "P.GIF");
        make("convert-im6.q16 -size 60x40 xc:red -fill white -draw 'rectangle 10,10 29,24' S.GIF");
        ASSERT_GE(view({"/z", "/m4"}, "P.GIF"), 0);
        first = screen();
        second = reference("S.GIF");
    }

    // The script of the overlay's three answers.
    static std::vector<step> answers(const std::string& name, const std::string& x,
                                     const std::string& y) {
        std::vector<step> s{key('F')};
        for (const std::string* answer : {&name, &x, &y}) {
            std::vector<step> keys = typed(*answer);
            s.insert(s.end(), keys.begin(), keys.end());
            s.push_back(enter);
        }
        return s;
    }

    // Pixels that differ from what the overlay at (x, y) must show.
    size_t differences(int x0, int y0) {
        pc::vga::screen_image s = screen();
        size_t wrong = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                bool inside = x >= x0 && x < x0 + second.width && y >= y0 && y < y0 + second.height;
                uint32_t want = first.pixels[size_t(y) * 640 + x];
                if (inside) want = second.at(x - x0, y - y0);
                wrong += s.pixels[size_t(y) * 640 + x] != want;
            }
        return wrong;
    }

    pc::vga::screen_image first;
    rgb_image second;
};

TEST_F(Overlay, TheSecondPictureLandsAtTheTypedOffsets) {
    struct offset_case {
        const char* x;
        const char* y;
        int left, top;
    };
    const offset_case cases[] = {
        {"100", "50", 100, 50},   {"0", "0", 0, 0}, {"-100", "-5", 0, 0}, // kept within the screen
        {"", "abc", 0, 0},                                                // no number: 0
        {"580", "440", 580, 440},
    };
    for (const offset_case& c : cases) {
        SCOPED_TRACE(std::string(c.x) + "," + c.y);
        std::vector<step> script = answers("s", c.x, c.y);
        script.push_back(check_step([&] {
            EXPECT_EQ(differences(c.left, c.top), 0u);
            EXPECT_EQ(picture_info.width, 640) << "the whole screen is the picture now";
            EXPECT_EQ(picture_info.height, 480);
            EXPECT_EQ(display_state.shown_w, 640);
            EXPECT_EQ(display_state.rows_held, 480);
        }));
        script.push_back(enter);
        EXPECT_GE(*commands(script), 0);
        EXPECT_EQ(options.x_margin_set, 0) << "the given flags as they were";
        EXPECT_EQ(options.y_margin_set, 0);
        EXPECT_EQ(options.lock_res, 1) << "/m4 locked it before";
        EXPECT_EQ(options.x_margin, 0);
        EXPECT_EQ(drawing_overlay, 0);
        // The first picture again for the next case.
        restart();
        ASSERT_GE(view({"/z", "/m4"}, "P.GIF"), 0);
    }
}

// A first picture looked at in double size: the second is still drawn pixel for pixel.
TEST_F(Overlay, TheSecondPictureIsNotDoubledWithTheFirst) {
    display.double_size = 1;
    std::vector<step> script = answers("s", "100", "50");
    script.push_back(check_step([&] { EXPECT_EQ(differences(100, 50), 0u); }));
    script.push_back(enter);
    EXPECT_GE(*commands(script), 0);
    EXPECT_EQ(display.double_size, 1) << "the view's setting as it was";
}

TEST_F(Overlay, ANameWithoutADotGetsGifInThePictureDirectory) {
    make("cp S.GIF CAT.GIF");
    std::vector<step> script = answers("cat", "10", "10");
    script.push_back(check_step([&] { EXPECT_EQ(differences(10, 10), 0u); }));
    script.push_back(enter);
    EXPECT_GE(*commands(script), 0);
    EXPECT_EQ(std::string(entry.current_path), std::string(entry.picture_dir) + "CAT.GIF");
}

TEST_F(Overlay, EscAtAnyQuestionLeavesTheScreenAndTheMarginsAlone) {
    options.x_margin = 7;
    const std::vector<std::vector<step>> scripts = {
        {key('F'), esc},
        {key('F'), key('S'), enter, esc},
        {key('F'), key('S'), enter, key('5'), enter, esc},
    };
    for (const std::vector<step>& keys : scripts) {
        SCOPED_TRACE(keys.size());
        std::vector<step> script = keys;
        script.push_back(check_step([&] {
            EXPECT_EQ(screen().pixels, first.pixels);
            EXPECT_EQ(open_boxes, 0);
        }));
        script.push_back(enter);
        EXPECT_EQ(commands(script), 13);
        EXPECT_EQ(options.x_margin, 7);
        EXPECT_EQ(options.x_margin_set, 0);
    }
}

TEST_F(Overlay, AShowingThatFailsPutsTheSettingsBackToo) {
    std::vector<step> script = answers("missing", "10", "10");
    EXPECT_EQ(commands(script), result_cannot_open);
    EXPECT_EQ(options.x_margin_set, 0);
    EXPECT_EQ(options.lock_res, 1);
    EXPECT_EQ(drawing_overlay, 0);
}

// The path field holds 30 characters: a picture directory that leaves no room for a typed
// name is refused before anything is read, and so is a name that leaves no room for ".gif".
TEST_F(Overlay, APathLongerThanItsFieldIsRefused) {
    struct long_case {
        const char* directory;
        std::vector<step> keys;
    };
    const long_case cases[] = {
        {"C:\\A_LONG_DIRECTORY\\PICTURES\\", {key('F'), key(' ')}},
        {"C:\\SIXTEEN\\LETTR\\",
         {key('F'), key('A'), key('B'), key('C'), key('D'), key('E'), key('F'), key('G'), key('H'),
          key('I'), enter, key(' ')}},
    };
    for (const long_case& c : cases) {
        SCOPED_TRACE(c.directory);
        std::strcpy(entry.picture_dir, c.directory);
        std::vector<step> script = c.keys;
        script.push_back(check_step([&] { EXPECT_EQ(screen().pixels, first.pixels); }));
        script.push_back(enter);
        EXPECT_EQ(commands(script), 13);
    }
}

// Between the images of a GIF with /w, commands run (each followed by the release of working
// resources) and the reader goes on with the next image from its still open file.
class BetweenImages : public ViewTest {};

TEST_F(BetweenImages, ACommandBetweenImagesLeavesTheReaderItsFile) {
    // Two images on one global colour table.
    make("convert-im6.q16 -size 64x48 xc:red -size 64x48 xc:blue +map -loop 0 M.GIF");
    rgb_image last = reference("M.GIF", true);
    std::optional<int16_t> result =
        scripted({key('V'), key('V'), extended(scan_f2), extended(scan_alt_f10), enter}, [this] {
            return view({"/z", "/w", "/x0", "/y0"}, "M.GIF");
        });
    ASSERT_TRUE(result.has_value());
    EXPECT_GE(*result, 0);
    EXPECT_EQ(gif_view::GifViewTest::differences(last, screen()), 0u) << "the second image";
    EXPECT_EQ(reader_paused, 0);
}

} // namespace
