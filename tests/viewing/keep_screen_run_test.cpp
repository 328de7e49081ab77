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
    rgb_image left = shot("left.png");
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
    rgb_image over = shot("over.png");
    rgb_image small = decoded(folder / "S.GIF", "[0]");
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

// Each key of the view's command table after /r and /c does what it does after a single showing
// of the same picture: the same screen (at the end, or where the keys take a `shot:`), the same
// files written.  The picture is smaller than the screen (placed with margins, small enough to
// be shown at twice its size); on the 256-colour screen its colours are ones the DAC holds
// exactly, so that the palette read back is the picture's.  A true-colour picture on a
// 32K-colour screen (/m24) has the keys that show it again and some saves.
struct kept_key {
    const char* what;
    const char* keys;
    std::vector<const char*> written = {}; // the files the keys write
    const char* shot = "end.png";          // the screen compared
    bool hi_colour = false;
};

void PrintTo(const kept_key& k, std::ostream* os) {
    *os << k.what;
}

class KeepScreenKeys : public ZelkRuns, public testing::WithParamInterface<kept_key> {};

TEST_P(KeepScreenKeys, AKeyAfterSlashCActsAsAfterASingleShowing) {
    const kept_key& k = GetParam();
    std::string picture = k.hi_colour ? "P.BMP" : "P.GIF";
    std::vector<std::string> switches = {"/z"};
    if (k.hi_colour) {
        make("convert-im6.q16 -seed 6 -size 300x200 plasma:fractal -define bmp:format=bmp3 "
             "-type truecolor P.BMP");
        switches.push_back("/m24");
    } else {
        make("convert-im6.q16 -seed 3 -size 150x90 plasma:fractal +dither -colors 200 "
             "-fx 'floor(u*255/4)*4/255' P.GIF");
    }
    std::vector<std::string> showing = switches;
    showing.push_back(picture);
    std::vector<std::string> returning = {"--keep-screen", "kept.bin", "/r"};
    returning.insert(returning.end(), showing.begin(), showing.end());
    ASSERT_EQ(run(returning), 0);
    fs::copy_file(folder / "kept.bin", folder / "again.bin");

    struct outcome {
        int status;
        rgb_image screen;
        std::vector<std::string> files;
    };
    auto outcome_of = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--screenshot", "end.png", "--keys", k.keys});
        outcome o;
        o.status = run(args);
        o.screen = shot(k.shot);
        for (const char* name : k.written) {
            std::ifstream in(folder / name, std::ios::binary);
            o.files.emplace_back(std::istreambuf_iterator<char>(in),
                                 std::istreambuf_iterator<char>());
            fs::remove(folder / name);
        }
        fs::remove(folder / k.shot);
        return o;
    };
    outcome single = outcome_of(showing);
    std::vector<std::string> continuing = {"--keep-screen", "again.bin"};
    continuing.insert(continuing.end(), switches.begin(), switches.end());
    continuing.push_back("/c");
    outcome kept = outcome_of(continuing);
    EXPECT_EQ(kept.status, single.status);
    ASSERT_GT(single.screen.width, 0);
    EXPECT_EQ(kept.screen, single.screen);
    for (size_t i = 0; i < k.written.size(); ++i) {
        SCOPED_TRACE(k.written[i]);
        EXPECT_FALSE(single.files[i].empty());
        EXPECT_EQ(kept.files[i], single.files[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, KeepScreenKeys,
    testing::Values(
        kept_key{"nothing", ""}, kept_key{"esc", "Esc"}, kept_key{"tab", "Tab"},
        kept_key{"plus", "+"}, kept_key{"minus", "+ -"}, kept_key{"normal", "2 1"},
        kept_key{"double", "2"}, kept_key{"help", "/"},
        kept_key{"animate", "A wait:1000 shot:moving.png Esc", {}, "moving.png"},
        kept_key{"grey", "B"}, kept_key{"cut", "c y y", {"p.cut", "p.pal"}},
        kept_key{"lbm", "d y n n", {"p.lbm"}}, kept_key{"expand", "e"}, kept_key{"overlay", "f"},
        kept_key{"gif", "g y y text:Q Enter", {"q.gif"}},
        kept_key{"interlaced", "i y y text:Q Enter", {"q.gif"}},
        kept_key{"mirror", "m y y text:Q Enter", {"q.gif"}},
        kept_key{"upside_down", "u y y text:Q Enter", {"q.gif"}},
        kept_key{"ccw", "< y y text:Q Enter", {"q.gif"}},
        kept_key{"cw", "> y y text:Q Enter", {"q.gif"}}, kept_key{"pictor", "p y", {"p.pic"}},
        kept_key{"colorix", "r y", {"p.sci"}}, kept_key{"tiff", "s y n", {"p.tif"}},
        kept_key{"targa", "t y y n", {"p.tga"}}, kept_key{"invert", "v"},
        kept_key{"bmp", "w y n n", {"p.bmp"}}, kept_key{"pcx", "z y n", {"p.pcx"}},
        kept_key{"grey_bmp", "B w y n n", {"p.bmp"}}, kept_key{"scroll", "Up PgUp Down PgDn"},
        kept_key{"f1", "F1"}, kept_key{"f2", "F2"}, kept_key{"f3", "F3"}, kept_key{"f4", "F4"},
        kept_key{"f5", "F5"}, kept_key{"f6", "F6"}, kept_key{"f7", "F7"}, kept_key{"f8", "F8"},
        kept_key{"f9", "F9"}, kept_key{"f10", "F10"},
        kept_key{"name", "Alt+F shot:name.png", {}, "name.png"},
        kept_key{"delete_refused", "Alt+X n"}, kept_key{"restore", "F2 F4 Alt+F10"},
        kept_key{"previous", "Alt+Enter"}, kept_key{"hi_plus", "+", {}, "end.png", true},
        kept_key{"hi_minus", "+ -", {}, "end.png", true},
        kept_key{"hi_double", "2", {}, "end.png", true},
        kept_key{"hi_bmp", "w y y text:Q Enter", {"q.bmp"}, "end.png", true},
        kept_key{"hi_tiff", "s y", {"p.tif"}, "end.png", true}),
    [](const testing::TestParamInfo<kept_key>& info) { return std::string(info.param.what); });

} // namespace
