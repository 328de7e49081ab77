// A picture that shows no pixel (a GIF screen or a 24-bit BMP of width 0 or of height 0) is saved
// by no writer: each save key gives "Image and screen sizes conflict in " and the name, on the
// 256-, 16-, 32K-colour and 24-bit screens, and no file is made; the start-up's direct
// conversion (/s) of such a picture left by /r ends with the status of that failure and makes no
// file either.
#include "../readers/gif_builder.h"
#include "../viewing/zelk_runs.h"

#include <fstream>

namespace {

using namespace zelk_runs;

struct empty_case {
    const char* name;
    int width, height;
};

void PrintTo(const empty_case& c, std::ostream* os) {
    *os << c.name;
}

class EmptyPicture : public ZelkRuns, public testing::WithParamInterface<empty_case> {
  protected:
    // The GIF file of the case, as `name`.GIF.
    std::string write_picture() {
        const empty_case& c = GetParam();
        gif_test::gif_file gif("87a", c.width, c.height, gif_test::test_palette(4));
        gif.image(0, 0, c.width, c.height, {}, 2).trailer();
        std::string file = std::string(c.name) + ".GIF";
        std::ofstream(folder / file, std::ios::binary)
            .write(reinterpret_cast<const char*>(gif.data.data()),
                   std::streamsize(gif.data.size()));
        return file;
    }
    // The case as a 24-bit BMP file without pixel data, as `name`.BMP.
    std::string write_true_colour() {
        const empty_case& c = GetParam();
        std::vector<uint8_t> b(54, 0);
        auto put = [&b](size_t at, uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                b[at + size_t(i)] = uint8_t(v >> (8 * i));
        };
        b[0] = 'B';
        b[1] = 'M';
        put(2, 54, 4);
        put(10, 54, 4); // the pixels' offset
        put(14, 40, 4); // the Windows header
        put(18, uint32_t(c.width), 4);
        put(22, uint32_t(c.height), 4);
        put(26, 1, 2);  // planes
        put(28, 24, 2); // bits a pixel
        std::string file = std::string(c.name) + ".BMP";
        std::ofstream(folder / file, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        return file;
    }
};

// The viewing keys of every writer.
const char* const save_keys[] = {"C", "D", "P", "R", "S", "T", "W",
                                 "Z", "G", "I", "M", "U", "<", ">"};

TEST_P(EmptyPicture, EveryWriterRefusesIt) {
    std::string gif = write_picture(), bmp = write_true_colour();
    std::string message = std::string("Image and screen sizes conflict in ") + GetParam().name;
    // The 256- and 16-colour screens, the 32K-colour screen and the VESA board's 24-bit one.
    const switches_case screens[] = {
        {"GIF", {}}, {"GIF", {"/e"}}, {"BMP", {"/m22"}}, {"BMP", {"--machine", "vesa", "/m43"}}};
    for (const switches_case& screen_kind : screens)
        for (const char* key : save_keys) {
            std::string file = screen_kind.label == std::string("GIF") ? gif : bmp;
            SCOPED_TRACE(file + " " + testing::PrintToString(screen_kind.switches) + " key " + key);
            // The screen after the key, then Y to whatever a writer would ask.
            ASSERT_EQ(run(case_run({"--keys", std::string(key) + " shot:shot.png y y y y"},
                                   screen_kind, file)),
                      0);
            rgb_image screen = shot("shot.png");
            int row_height = screen.height == 200 ? 8 : 16;
            EXPECT_EQ(screen_text(screen, 0, 0, int(message.size()), row_height), message);
            EXPECT_EQ(files(), (std::set<std::string>{gif, bmp, "shot.png"}));
            fs::remove(folder / "shot.png");
        }
}

TEST_P(EmptyPicture, TheDirectConversionRefusesIt) {
    std::string file = write_picture();
    ASSERT_EQ(run({"--keep-screen", "s.bin", "/r", file}), 0);
    std::string out;
    EXPECT_EQ(run({"--keep-screen", "s.bin", "/s", "OUT.PCX"}, &out), 250);
    EXPECT_NE(out.find("Image and screen sizes conflict in OUT.PCX"), std::string::npos) << out;
    EXPECT_EQ(files(), (std::set<std::string>{file, "picdata", "s.bin"}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, EmptyPicture,
                         testing::Values(empty_case{"NOW", 0, 10}, empty_case{"NOH", 10, 0}),
                         [](const testing::TestParamInfo<empty_case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
