// Hold-and-modify ILBM pictures (the CAMG chunk's HAM flag), as Netpbm's ppmtoilbm writes them:
// HAM6 and HAM8, packed and plain, are shown as true colour.  On the 24-bit screen of the VESA
// board the screen is ilbmtoppm's decode pixel for pixel, and FFmpeg's within the low bits of a
// modified component that the two decoders fill differently; on the 256-colour screen, through
// the quantizer, close to it.  A HAM picture of another plane count is refused.
#include "../viewing/zelk_runs.h"

#include <cstdlib>

namespace {

using namespace zelk_runs;

struct ham_case {
    const char* name;
    const char* options; // of ppmtoilbm
    int ffmpeg_tolerance;
};

void PrintTo(const ham_case& c, std::ostream* os) {
    *os << c.name;
}

// The largest difference of one component between two images of a size, and the mean one.
struct difference {
    int largest = 256;
    double mean = 256;
};
difference compare(const rgb_image& a, const rgb_image& b) {
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return {};
    difference d{0, 0};
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        int v = std::abs(int(a.pixels[i]) - int(b.pixels[i]));
        d.largest = std::max(d.largest, v);
        sum += v;
    }
    d.mean = sum / double(a.pixels.size());
    return d;
}

constexpr int width = 96, height = 64;

class HamPicture : public ZelkRuns, public testing::WithParamInterface<ham_case> {
  protected:
    void SetUp() override {
        ZelkRuns::SetUp();
        make("convert-im6.q16 -seed 5 -size " + std::to_string(width) + "x" +
             std::to_string(height) + " plasma:fractal -depth 8 P.PPM");
        make(std::string("ppmtoilbm ") + GetParam().options + " P.PPM > " + GetParam().name +
             " 2>/dev/null");
    }
    rgb_image shown(const std::vector<std::string>& switches) {
        std::vector<std::string> args{"--screenshot", "shot.png", "/x0", "/y0", "/z"};
        args.insert(args.end(), switches.begin(), switches.end());
        args.push_back(GetParam().name);
        EXPECT_EQ(run(args), 0);
        rgb_image screen = shot("shot.png");
        fs::remove(folder / "shot.png");
        return test_support::top_left(screen, width, height);
    }
};

TEST_P(HamPicture, ShowsAsTheNetpbmAndFfmpegDecodes) {
    fs::path file = folder / GetParam().name;
    rgb_image netpbm = test_support::pnm_of("ilbmtoppm " + quoted(file.string()));
    rgb_image ffmpeg = test_support::ffmpeg_decoded(file);
    ASSERT_EQ(netpbm.width, width);
    ASSERT_EQ(netpbm.height, height);
    ASSERT_EQ(ffmpeg.width, width);
    ASSERT_EQ(ffmpeg.height, height);

    rgb_image deep = shown({"--machine", "vesa", "/m41"});
    EXPECT_TRUE(deep == netpbm);
    EXPECT_LE(compare(deep, ffmpeg).largest, GetParam().ffmpeg_tolerance);

    difference quantized = compare(shown({"/m1"}), netpbm);
    EXPECT_LT(quantized.mean, 10);
    EXPECT_LT(quantized.largest, 48);
}

INSTANTIATE_TEST_SUITE_P(Files, HamPicture,
                         testing::Values(ham_case{"HAM6.LBM", "-ham6", 15},
                                         ham_case{"PLAIN6.LBM", "-ham6 -nocompress", 15},
                                         ham_case{"HAM8.LBM", "-ham8", 3}),
                         [](const testing::TestParamInfo<ham_case>& info) {
                             std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

TEST_F(ZelkRuns, AHamPictureOfSevenPlanesIsRefused) {
    make("convert-im6.q16 -size 32x16 xc:red -depth 8 P.PPM");
    make("ppmtoilbm -hamplanes 7 -hamforce P.PPM > HAM7.LBM 2>/dev/null");
    std::string out;
    EXPECT_EQ(run({"HAM7.LBM"}, &out), 249);
    EXPECT_NE(out.find("This mode not supported."), std::string::npos) << out;
}

} // namespace
