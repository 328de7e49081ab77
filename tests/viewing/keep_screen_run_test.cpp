// The screen kept between runs (--keep-screen): a /r run leaves the picture, a later /c run
// looks at the same screen, and /l draws a second picture over it in the same mode.
#include "zelk_runs.h"

#include <fstream>
#include <iterator>

namespace {

using namespace zelk_runs;

class KeepScreenRun : public ZelkRuns {};

TEST_F(KeepScreenRun, SlashCContinuesOnThePictureAndSlashLDrawsOverIt) {
    // The plasma holds red and white too, for the second picture's colours.
    make("convert-im6.q16 -seed 3 -size 640x480 plasma:fractal +dither -colors 200 -fill red "
         "-draw 'rectangle 600,440 639,459' -fill white -draw 'rectangle 600,460 639,479' P.GIF");
    make("convert-im6.q16 -size 100x60 xc:red -fill white -draw 'rectangle 10,10 50,40' S.GIF");

    ASSERT_EQ(run({"--keep-screen", "s.bin", "--screenshot", "left.png", "/r", "/z", "P.GIF"}), 0);
    ASSERT_TRUE(fs::exists(folder / "s.bin"));
    ASSERT_TRUE(fs::exists(folder / "picdata"));
    image left = shot("left.png");
    ASSERT_EQ(left.width, 640);
    ASSERT_EQ(left.height, 480);

    // The viewing commands wait on the same screen.
    ASSERT_EQ(run({"--keep-screen", "s.bin", "--screenshot", "again.png", "/c"}), 0);
    EXPECT_EQ(shot("again.png"), left);

    // Without the kept screen the state file alone gives a blank screen.
    ASSERT_EQ(run({"--screenshot", "blank.png", "/c"}), 0);
    EXPECT_NE(shot("blank.png"), left);

    // The /c run ended in text mode, as on a PC; a second /r run leaves the picture again.
    ASSERT_EQ(run({"--keep-screen", "s.bin", "/r", "/z", "P.GIF"}), 0);
    ASSERT_EQ(run({"--keep-screen", "s.bin", "--screenshot", "over.png", "/l", "/z", "S.GIF"}), 0);
    image over = shot("over.png");
    image small = decoded(folder / "S.GIF");
    ASSERT_EQ(over.width, 640) << "no mode change";
    ASSERT_EQ(over.height, 480);
    size_t outside_changed = 0, inside_wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            bool inside = x < small.width && y < small.height;
            if (inside)
                inside_wrong += over.at(x, y) != small.at(x, y);
            else
                outside_changed += over.at(x, y) != left.at(x, y);
        }
    EXPECT_EQ(outside_changed, 0u) << "the first picture stays around the second";
    EXPECT_EQ(inside_wrong, 0u) << "red and white found in the screen's palette";
}

TEST_F(KeepScreenRun, TheKeptScreenIsReplacedThroughATemporaryOfItsOwn) {
    make("convert-im6.q16 -size 100x60 xc:red P.GIF");
    // A link planted where a fixed temporary name would be, and a file of the user's there.
    fs::create_directories(folder / "outside");
    std::ofstream(folder / "outside" / "target") << "not to be touched";
    fs::create_symlink(folder / "outside" / "target", folder / "s.bin.new");
    std::ofstream(folder / "notes.new") << "the user's notes";
    auto text = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    ASSERT_EQ(run({"--keep-screen", "s.bin", "/r", "/z", "P.GIF"}), 0);
    ASSERT_EQ(run({"--keep-screen", "notes", "/r", "/z", "P.GIF"}), 0);
    EXPECT_EQ(text(folder / "outside" / "target"), "not to be touched");
    EXPECT_TRUE(fs::is_symlink(folder / "s.bin.new"));
    EXPECT_EQ(text(folder / "notes.new"), "the user's notes");
    std::string kept = text(folder / "s.bin");
    EXPECT_GT(kept.size(), 100000u);
    EXPECT_EQ(text(folder / "notes"), kept);
    // The kept screen keeps its permission bits; on a full disk it stays as it was.
    const fs::perms bits = fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions(folder / "s.bin", bits);
    make("convert-im6.q16 -size 100x60 xc:blue B.GIF");
    ASSERT_EQ(run({"--keep-screen", "s.bin", "/r", "/z", "B.GIF"}), 0);
    EXPECT_EQ(fs::status(folder / "s.bin").permissions(), bits);
    std::string blue = text(folder / "s.bin");
    EXPECT_NE(blue, kept);
    limits = "trap '' XFSZ; ulimit -f 100; ";
    EXPECT_EQ(run({"--keep-screen", "s.bin", "/r", "/z", "P.GIF"}), 238) << "the host's failure";
    EXPECT_EQ(text(folder / "s.bin"), blue);
    for (const auto& e : fs::directory_iterator(folder))
        EXPECT_NE(e.path().filename().string().substr(0, 5), ".zelk") << "a temporary left";
}

TEST_F(KeepScreenRun, AFileThatIsNoKeptScreenEndsTheRunBeforeItStarts) {
    make("printf 'not a screen' > s.bin");
    EXPECT_EQ(run({"--keep-screen", "s.bin", "/c"}), 238) << "the host's failure";
    EXPECT_EQ(run({"--keep-screen"}), 239) << "the option wants a file";
}

} // namespace
