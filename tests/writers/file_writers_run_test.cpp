// The BMP, PCX, TIFF and Targa writers through the built viewer as a user drives it headless:
// the viewing key, the answer to "Do you want to convert to ...?" and the writer's questions
// from --keys; the file decodes to the screenshot of the picture taken before the save, with
// ImageMagick and with the viewer's own reader.  And the
// start-up's direct conversion: /r leaves the picture, /s writes it as a PCX file.
#include "../viewing/zelk_runs.h"

namespace {

using namespace zelk_runs;

// The components of each pixel shifted right by `bits`.
std::vector<uint32_t> reduced(const image& img, int bits) {
    std::vector<uint32_t> out;
    uint32_t mask = (0xFFu >> bits) * 0x010101u;
    for (uint32_t p : img.pixels)
        out.push_back(p >> bits & mask);
    return out;
}

// ImageMagick's decode turned as the file says it is stored (Targa files start at the bottom).
image upright(const fs::path& file) {
    image img = decoded(file);
    std::string raw = output_of("convert-im6.q16 " + quoted(file.string()) +
                                " -auto-orient -depth 8 rgb:- 2>/dev/null");
    if (raw.size() != img.pixels.size() * 3) return {};
    for (size_t i = 0; i < img.pixels.size(); ++i)
        img.pixels[i] = uint32_t(uint8_t(raw[3 * i])) << 16 |
                        uint32_t(uint8_t(raw[3 * i + 1])) << 8 | uint8_t(raw[3 * i + 2]);
    return img;
}

class FileWritersRun : public ZelkRuns {
  protected:
    void SetUp() override {
        ZelkRuns::SetUp();
        make("convert-im6.q16 -size 640x480 plasma:fractal -seed 5 +dither -colors 200 P.GIF");
    }

    // The screen of the picture as the switches show it, before any key.
    image screen(const std::vector<std::string>& switches) {
        std::vector<std::string> args{"--screenshot", "before.png"};
        args.insert(args.end(), switches.begin(), switches.end());
        args.push_back("P.GIF");
        EXPECT_EQ(run(args), 0);
        return shot("before.png");
    }
};

TEST_F(FileWritersRun, EachWriterSavesTheScreenThroughItsKeys) {
    struct run_case {
        const char* keys;
        const char* file;
        int bits; // of precision lost: 2 the DAC's 6 bits, 3 the 16-bit Targa file's 5
        bool true_colour;
    };
    struct mode_case {
        std::vector<std::string> switches;
        std::vector<run_case> runs;
    };
    const mode_case modes[] = {
        {{"/z"},
         {{"w y n n", "p.bmp", 2, false},
          {"w y n y", "p.bmp", 2, false},
          {"w y y", "p.bmp", 2, true},
          {"z y n", "p.pcx", 2, false},
          {"z y y", "p.pcx", 2, true},
          {"s y n", "p.tif", 2, false},
          {"s y y", "p.tif", 2, true},
          {"t y y n", "p.tga", 2, true},
          {"t y n y", "p.tga", 3, true}}},
        {{"/z", "/e"},
         {{"w y n", "p.bmp", 2, false},
          {"w y y", "p.bmp", 2, false},
          {"z y", "p.pcx", 2, false},
          {"s y", "p.tif", 2, false},
          {"t y y y", "p.tga", 2, true},
          {"t y n n", "p.tga", 3, true}}},
    };
    for (const mode_case& m : modes) {
        image before = screen(m.switches);
        ASSERT_EQ(before.width, 640);
        for (const run_case& c : m.runs) {
            SCOPED_TRACE(std::string(c.keys) + (m.switches.size() > 1 ? " /e" : ""));
            std::vector<std::string> args{"--keys", c.keys};
            args.insert(args.end(), m.switches.begin(), m.switches.end());
            args.push_back("P.GIF");
            EXPECT_EQ(run(args), 0);
            fs::path file = folder / c.file;
            ASSERT_TRUE(fs::exists(file));
            image written = upright(file);
            ASSERT_EQ(written.width, 640);
            ASSERT_EQ(written.height, 480);
            EXPECT_TRUE(reduced(written, c.bits) == reduced(before, c.bits));

            // Our own reader shows the file as the screen was: a palette file in the same mode,
            // a true-colour file in the board's 15-bit mode.
            std::vector<std::string> back{"--screenshot", "back.png"};
            if (c.true_colour)
                back.push_back("/z");
            else
                back.insert(back.end(), m.switches.begin(), m.switches.end());
            back.push_back(c.file);
            EXPECT_EQ(run(back), 0);
            int lost = c.true_colour ? 3 : 0;
            EXPECT_TRUE(reduced(shot("back.png"), lost) == reduced(before, lost)) << "round trip";
            fs::remove(file);
        }
    }
}

TEST_F(FileWritersRun, SlashSWritesThePictureLeftOnTheScreenAsPcx) {
    for (const char* mode : {"/z", "/e"}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(run({"--keep-screen", "s.bin", "--screenshot", "first.png", "/r", mode, "P.GIF"}),
                  0);
        image first = shot("first.png");
        ASSERT_EQ(first.width, 640);
        ASSERT_EQ(run({"--keep-screen", "s.bin", "/s", "OUT.PCX"}), 0);
        fs::path file = folder / "out.pcx";
        ASSERT_TRUE(fs::exists(file));
        image written = decoded(file);
        EXPECT_EQ(written.width, 640);
        EXPECT_EQ(written.height, 480);
        EXPECT_TRUE(reduced(written, 2) == reduced(first, 2));
        fs::remove(file);
        fs::remove(folder / "s.bin");
    }
}

} // namespace
