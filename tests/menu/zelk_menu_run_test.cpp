// The built viewer as a user meets it: zelk alone opens the file menu (its screenshot in the
// menu's colours, its rows left in the terminal), and /@ plays a slide script in virtual time.
#include "../viewing/zelk_runs.h"

#include "menu/menu.h"

#include <fstream>

namespace zelk_runs {
namespace {

using MenuRun = ZelkRuns;

// The text mode's colours of the attribute nibbles the menu uses.
constexpr uint32_t blue = 0x0000AA, light_blue = 0x5555FF, brown = 0xAA5500, yellow = 0xFFFF55,
                   magenta = 0xFF55FF;

TEST_F(MenuRun, ZelkAloneOpensTheFileMenu) {
    make("convert-im6.q16 -size 32x16 xc:red CAT.GIF && convert-im6.q16 -size 8x8 xc:blue DOG.GIF");
    std::string out;
    ASSERT_EQ(run({"--keys", "Down Space Up", "--screenshot", "menu.png"}, &out), 0);
    EXPECT_NE(out.find("*.* FILES"), std::string::npos) << out;
    EXPECT_NE(out.find("CAT.GIF"), std::string::npos) << out;
    EXPECT_NE(out.find("SPACE=Tag/UnTag ENTER=Show ESC=Quit"), std::string::npos) << out;
    rgb_image s = shot("menu.png");
    ASSERT_EQ(s.width, 640);
    ASSERT_EQ(s.height, 400);
    // Row 2 (CAT.GIF) carries the bar: yellow on blue exclusive-ORed with 77h is light blue on
    // brown. Row 3 (DOG.GIF) is tagged: light magenta on blue.  The rest of the page is blue.
    EXPECT_EQ(s.at(150, 2 * 16 + 1), brown);
    EXPECT_EQ(s.at(300, 10 * 16 + 8), blue);
    bool tagged_colour = false, bar_text = false;
    for (int y = 3 * 16; y < 4 * 16; ++y)
        for (int x = 0; x < 8 * 7; ++x)
            tagged_colour = tagged_colour || s.at(x, y) == magenta;
    for (int y = 2 * 16; y < 3 * 16; ++y)
        for (int x = 0; x < 8 * 7; ++x)
            bar_text = bar_text || s.at(x, y) == light_blue;
    EXPECT_TRUE(tagged_colour);
    EXPECT_TRUE(bar_text);
    bool status_text = false;
    for (int x = 0; x < 640; ++x)
        status_text = status_text || s.at(x, 23 * 16 + 8) == yellow;
    EXPECT_TRUE(status_text);
}

TEST_F(MenuRun, SlideScriptOfTenFiveSecondDelaysRunsInVirtualTime) {
    make("convert-im6.q16 -size 64x32 xc:red A.GIF && convert-im6.q16 -size 64x32 xc:lime B.GIF");
    std::ofstream script(folder / "SHOW.SLD", std::ios::binary);
    script << "D 5\r\n";
    for (int i = 0; i < 10; ++i)
        script << (i % 2 ? "B\r\n" : "A\r\n");
    script << "QUIT\r\n";
    script.close();
    // The show's 50 seconds are virtual: the run ends by itself at QUIT (the delays' tick
    // counts are checked in the slide show's own tests).
    EXPECT_EQ(run({"/@SHOW"}), 0);
    // Seven seconds in, the second picture is up.
    ASSERT_EQ(run({"--keys", "wait:7000 shot:at7.png Esc", "/@SHOW"}), 0);
    rgb_image s = shot("at7.png");
    ASSERT_GT(s.width, 0);
    EXPECT_EQ(s.at(10, 10), 0x00FF00u);
}

TEST_F(MenuRun, TheTreeFileLiesInTheUsersCacheFolder) {
    fs::create_directories(folder / "pics" / "SUB");
    std::string escaped;
    for (char c : fs::canonical(folder / "pics").string())
        escaped += c == '/' ? "%2F" : c == '%' ? "%25" : std::string(1, c);
    struct row {
        std::string environment;
        fs::path cache;
    };
    for (const row& r :
         {row{"export XDG_CACHE_HOME=" + quoted((folder / "xdg").string()),
              folder / "xdg" / "zelk"},
          row{"unset XDG_CACHE_HOME; export HOME=" + quoted((folder / "home").string()),
              folder / "home" / ".cache" / "zelk"}}) {
        limits = r.environment + "; ";
        ASSERT_EQ(run({"--drive", "C=pics", "--keys", "Alt+F9 Esc Esc", "C:\\"}), 0)
            << r.environment;
        EXPECT_EQ(fs::file_size(r.cache / escaped / "$$drivec"), 2u * 14) << r.environment;
    }
    for (const fs::path& place : {folder.path(), folder / "pics"})
        for (const auto& e : fs::directory_iterator(place))
            EXPECT_NE(e.path().filename().string().substr(0, 2), "$$") << e.path();
}

TEST_F(MenuRun, SlideScriptThatCannotBeOpened) {
    std::string out;
    EXPECT_EQ(run({"/@NOWHERE"}, &out), 255);
    EXPECT_NE(out.find("Can't open NOWHERE.sld"), std::string::npos) << out;
}

TEST_F(MenuRun, RunScriptOpensTheMenuOnEverySample) {
    // scripts/run starts zelk without arguments in samples/: the menu lists every picture there.
    fs::path source = fs::path(__FILE__).parent_path().parent_path().parent_path();
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(source / "samples")) {
        fs::copy_file(e.path(), folder / e.path().filename());
        std::string ext = e.path().extension().string();
        for (char& c : ext)
            c = char(std::toupper(c));
        for (const char* listed : menu_exts)
            if (ext == std::string(".") + listed) names.push_back(e.path().filename().string());
    }
    ASSERT_FALSE(names.empty());
    std::string out;
    ASSERT_EQ(run({"--screenshot", "samples.png"}, &out), 0);
    EXPECT_NE(out.find("*.* FILES"), std::string::npos) << out;
    for (const std::string& name : names)
        EXPECT_NE(out.find(name), std::string::npos) << name << " is not listed:\n" << out;
}

} // namespace
} // namespace zelk_runs
