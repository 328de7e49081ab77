// GIF saves from the built viewer, typed with --keys as a user types them over the picture:
// every file holds the screen the screenshot before the save shows, in the order of its key.
#include "../viewing/zelk_runs.h"

namespace {

using namespace zelk_runs;

class GifSaveRun : public ZelkRuns {
  protected:
    // The pixels at the DAC's 6-bit precision.
    static rgb_image six_bits(rgb_image i) {
        i.recolour([](uint32_t p) { return (p >> 2) & 0x3F3F3F; });
        return i;
    }
    rgb_image turned(const std::string& file, const std::string& operation) {
        make("convert-im6.q16 " + file + " " + operation + " TURNED.PNG");
        return shot("TURNED.PNG");
    }
};

struct screen_run {
    const char* what;
    const char* picture; // ImageMagick's command line after convert-im6.q16, writing P.GIF
    std::vector<std::string> switches;
    int width, height;
};

class GifSaveScreens : public GifSaveRun, public testing::WithParamInterface<screen_run> {};

TEST_P(GifSaveScreens, EveryGifKeyWritesTheScreenInItsOrder) {
    const screen_run& c = GetParam();
    make(std::string("convert-im6.q16 ") + c.picture);
    // Each save: the key, Y to convert, Y to change the name of the file that exists (the
    // picture itself, then the file of the save before), the new name.
    std::string keys = "shot:before.png";
    for (const char* save :
         {"G y y text:PLAIN Enter", "I y y text:INTER Enter", "M y y text:MIRROR Enter",
          "U y y text:UPSIDE Enter", "< y y text:CCW Enter", "> y y text:CW Enter"})
        keys += std::string(" ") + save;
    keys += " shot:after.png Enter";
    std::vector<std::string> args = {"--keys", keys};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    args.insert(args.end(), {"/x0", "/y0", "/z", "P.GIF"});
    ASSERT_EQ(run(args), 0);

    rgb_image before = shot("before.png");
    ASSERT_EQ(before.width, c.width);
    ASSERT_EQ(before.height, c.height);
    rgb_image plain = decoded(folder / "plain.gif", "[0]");
    ASSERT_EQ(plain.width, c.width);
    EXPECT_TRUE(six_bits(plain) == six_bits(before)) << "the plain file is the screen";
    EXPECT_TRUE(decoded(folder / "inter.gif", "[0]") == plain);
    EXPECT_TRUE(decoded(folder / "mirror.gif", "[0]") == turned("plain.gif", "-flop"));
    EXPECT_TRUE(decoded(folder / "upside.gif", "[0]") == turned("plain.gif", "-flip"));
    EXPECT_TRUE(decoded(folder / "ccw.gif", "[0]") == turned("plain.gif", "-rotate -90"));
    EXPECT_TRUE(decoded(folder / "cw.gif", "[0]") == turned("plain.gif", "-rotate 90"));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, GifSaveScreens,
    testing::Values(screen_run{"colour256",
                               "-seed 7 -size 320x200 plasma:fractal +dither -colors 200 P.GIF",
                               {},
                               320,
                               200},
                    screen_run{"planar",
                               "-seed 8 -size 640x480 plasma:fractal +dither -colors 16 P.GIF",
                               {"/e"},
                               640,
                               480}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(GifSaveRun, ACancelledSaveLeavesNoFileAndTheLoopGoesOn) {
    make("convert-im6.q16 -seed 9 -size 320x200 plasma:fractal +dither -colors 64 P.GIF");
    ASSERT_EQ(run({"--keys", "shot:before.png G n G y Esc G y y Esc shot:after.png Enter", "/x0",
                   "/y0", "/z", "P.GIF"}),
              0);
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path() != zelk) files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, std::vector<std::string>({"P.GIF", "after.png", "before.png"}))
        << "no file and no temporary file left";
    EXPECT_TRUE(shot("after.png") == shot("before.png")) << "every box closed again";
}

} // namespace
