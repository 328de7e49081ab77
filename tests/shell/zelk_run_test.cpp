// The built zelk run headless end to end: the usage screen, the start-up
// failures, the messages of a /r run, and a program file rewritten by czelk.
// The executables sit in the build folder, one level above this test program;
// screenshots are read back with ImageMagick.
#include "display/mode_table.h"
#include "menu/usage.h"
#include "platform/vga/font.h"

#include "support/commands.h"
#include "support/decoded.h"
#include "support/temporary_folder.h"
#include "viewer_copy.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct run_result {
    int status = -1;
    std::string out;
};

using test_support::quoted;

// Runs a program in `folder` with standard output captured (standard error
// dropped).
run_result run(const fs::path& folder, const fs::path& program,
               const std::vector<std::string>& args) {
    std::string command = "cd " + quoted(folder.string()) + " && " + quoted(program.string());
    for (const std::string& a : args)
        command.append(" ").append(quoted(a));
    command += " 2>/dev/null";
    run_result r;
    r.status = test_support::command_status(command, &r.out);
    return r;
}

using test_support::decoded;
using test_support::rgb_image;

// The standard colours of the text mode's attribute nibbles.
constexpr uint32_t text_colours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The text screen shows `lines` from row 2 in `attribute` on blanks in its
// background; the number of character cells that differ.
int cells_differing(const rgb_image& shot, const char* const* lines, uint8_t attribute) {
    uint32_t fg = text_colours[attribute & 0x0F];
    uint32_t bg = text_colours[(attribute >> 4) & 0x07];
    int differing = 0;
    for (int row = 0; row < 25; ++row) {
        if (row == 23) continue; // the cursor's row (the scan-out leaves it out anyway)
        const char* line = "";
        if (row >= 2) {
            const char* const* l = lines;
            for (int i = 2; i < row && **l; ++i)
                ++l;
            line = *l; // the empty entry that ends the list for the rows after it
        }
        size_t length = std::strlen(line);
        for (int column = 0; column < 80; ++column) {
            uint8_t c = size_t(column) < length ? uint8_t(line[column]) : ' ';
            bool same = true;
            for (int y = 0; y < 16 && same; ++y) {
                uint8_t bits = pc::vga::font_8x16[size_t(c) * 16 + size_t(y)];
                for (int x = 0; x < 8 && same; ++x)
                    same = shot.at(column * 8 + x, row * 16 + y) == (bits & (0x80 >> x) ? fg : bg);
            }
            if (!same) ++differing;
        }
    }
    return differing;
}

class ZelkRun : public testing::Test {
  protected:
    void SetUp() override {
        czelk = CZELK_PATH;
        zelk = configured_viewer(folder);
        ASSERT_FALSE(zelk.empty()) << "the shipped board's configuration file";
    }

    run_result zelk_run(const std::vector<std::string>& args) { return run(folder, zelk, args); }

    fs::path zelk, czelk;
    test_support::temporary_folder folder{"zelk_run_"};
};

TEST_F(ZelkRun, UsageScreenInTheMenuColour) {
    run_result r = zelk_run({"--headless", "--screenshot", "out.png", "/?"});
    EXPECT_EQ(r.status, 0);
    rgb_image shot = decoded(folder / "out.png");
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 400);
    EXPECT_EQ(cells_differing(shot, usage_text, mode_block.menu_attr), 0);
    EXPECT_EQ(shot.at(0, 0), 0x0000AAu) << "the shipped menu colour is yellow on blue";
}

// Long enough that the GIF reader, not finding its signature at the start, finds no
// MacBinary-wrapped one at offset 128 either: not a GIF file (rather than a short one).
void write_not_a_picture(const fs::path& file) {
    std::ofstream out(file);
    for (int i = 0; i < 20; ++i)
        out << "not a picture\n";
}

struct terminal_case {
    std::vector<std::string> args;
    std::string out; // what the terminal shows
    int status;
};

// What a user who runs zelk in a terminal sees there when it ends, and its status.
TEST_F(ZelkRun, TheTerminalShowsWhatTheProgramLeftOnTheTextScreen) {
    write_not_a_picture(folder / "cat.gif");
    fs::copy_file(CONFIGS_DIR "/../samples/SUNSET.GIF", folder / "sunset picture.gif");
    std::string usage;
    for (const char* const* line = usage_text; **line; ++line)
        usage += std::string(*line) + "\n";
    const terminal_case cases[] = {
        {{"/?"}, usage, 0},
        {{"cat"}, "CAT.GIF is not a valid GIF file\n", 254},
        {{"/r", "cat"}, "CAT.GIF is not a valid GIF file\n", 254},
        {{(folder / "cat.gif").string()}, "CAT.GIF is not a valid GIF file\n", 254},
        {{"--machine", "cga"},
         "You need an EGA with 128K or more video memory to run this program\n",
         255},
        {{"--keys", "Esc", "sunset picture.gif"}, "", 0},
        {{"--keys", "Ctrl+Break", "sunset picture.gif"}, "", 130},
    };
    for (const terminal_case& c : cases) {
        std::vector<std::string> line = c.args;
        line.insert(line.begin(), "--headless");
        SCOPED_TRACE(line.back());
        run_result r = zelk_run(line);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, c.status);
    }
    EXPECT_NE(usage.find("   Menu:           zelk [[path\\]filespec] [options]\n"),
              std::string::npos)
        << "the usage names the command a user types";
}

TEST_F(ZelkRun, NoEgaEndsWith255AndItsMessage) {
    run_result r = zelk_run({"--headless", "--machine", "cga"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "You need an EGA with 128K or more video memory to run this program\n");
}

// Text cells of one row that do not show `text` in `fg` on `bg`.
int row_cells_differing(const rgb_image& shot, int row, const char* text, uint32_t fg,
                        uint32_t bg) {
    int differing = 0;
    for (size_t column = 0; column < std::strlen(text); ++column) {
        bool same = true;
        for (int y = 0; y < 16 && same; ++y) {
            uint8_t bits = pc::vga::font_8x16[size_t(uint8_t(text[column])) * 16 + size_t(y)];
            for (int x = 0; x < 8 && same; ++x)
                same = shot.at(int(column) * 8 + x, row * 16 + y) == (bits & (0x80 >> x) ? fg : bg);
        }
        if (!same) ++differing;
    }
    return differing;
}

TEST_F(ZelkRun, TheScreenOfACgaShowsItsMessage) {
    run_result r = zelk_run({"--headless", "--machine", "cga", "--screenshot", "cga.png"});
    EXPECT_EQ(r.status, 255);
    rgb_image shot = decoded(folder / "cga.png");
    ASSERT_EQ(shot.width, 640);
    EXPECT_EQ(row_cells_differing(shot, 0,
                                  "You need an EGA with 128K or more video memory to run this "
                                  "program",
                                  text_colours[7], text_colours[0]),
              0);
    EXPECT_EQ(row_cells_differing(shot, 1, "        ", text_colours[7], text_colours[0]), 0);
}

struct ega_case {
    std::vector<std::string> switches;
    int status;
    const char* out;
    int width, height; // of the screen; 0: text mode
};

// On an EGA the picture shows in the mode the choice leads to when the EGA has it; a choice of
// a VGA mode (the default 640 x 480) ends with the message and the failure's status.
TEST_F(ZelkRun, OnAnEgaAPictureShowsOrTheRunSaysWhyNot) {
    fs::copy_file(CONFIGS_DIR "/../samples/TRIANGLE.GIF", folder / "TRIANGLE.GIF");
    const ega_case cases[] = {
        {{}, 249, "This mode not supported.\n", 640, 400},
        {{"/a"}, 0, "", 640, 350},
        {{"/m11"}, 0, "", 640, 350},
        {{"/m12"}, 249, "This mode not supported.\n", 640, 400},
    };
    for (const ega_case& c : cases) {
        std::vector<std::string> line = {"--headless", "--machine", "ega", "--screenshot",
                                         "ega.png"};
        line.insert(line.end(), c.switches.begin(), c.switches.end());
        line.push_back("TRIANGLE.GIF");
        SCOPED_TRACE(c.switches.empty() ? "default" : c.switches[0]);
        run_result r = zelk_run(line);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        rgb_image shot = decoded(folder / "ega.png");
        ASSERT_NE(shot.width, 0);
        EXPECT_EQ(shot.width, c.width);
        EXPECT_EQ(shot.height, c.height);
        if (c.status == 0) {
            rgb_image picture = decoded(folder / "TRIANGLE.GIF", "[0]");
            ASSERT_NE(picture.width, 0);
            // The EGA shows the picture's colours as the nearest of its own 64: every colour of
            // the picture becomes one colour on the screen (black, the triangle, the circle and
            // its edges at least).
            ASSERT_EQ(shot.pixels.size(), picture.pixels.size());
            std::map<uint32_t, uint32_t> shown_as;
            std::set<uint32_t> shown;
            size_t inconsistent = 0;
            for (size_t i = 0; i < picture.count(); ++i) {
                auto [at, added] = shown_as.emplace(picture.colour(i), shot.colour(i));
                if (added) shown.insert(shot.colour(i));
                if (at->second != shot.colour(i)) ++inconsistent;
            }
            EXPECT_EQ(inconsistent, 0u);
            EXPECT_GE(shown.size(), 3u);
        }
        fs::remove(folder / "ega.png");
    }
    // --machine help says what to type on an EGA.
    run_result help = zelk_run({"--machine", "help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("On the ega machine, type /a"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("or /m11"), std::string::npos) << help.out;
}

TEST_F(ZelkRun, AnOverlongPathEndsWith255) {
    run_result r =
        zelk_run({"--headless", "ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCD"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Filespec too long\n");
}

// A picture named by its host path opens at any depth, from any folder (the root among them);
// the same picture through a relative path, and its folder as the menu.
TEST_F(ZelkRun, AHostPathOpensAtAnyDepthFromAnyFolder) {
    const fs::path deep = folder / "home/alice/Pictures/retro/1993/bbs-downloads";
    fs::create_directories(deep);
    fs::create_directories(folder / "elsewhere");
    fs::copy_file(CONFIGS_DIR "/../samples/SUNSET.GIF", deep / "Sunset at the Lake.GIF");
    const std::string file = (deep / "Sunset at the Lake.GIF").string();
    std::optional<rgb_image> reference;
    struct start_case {
        fs::path start;
        std::string arg;
    };
    for (const start_case& c :
         {start_case{"/", file}, start_case{folder, file}, start_case{folder / "elsewhere", file},
          start_case{folder / "home", "alice/Pictures/retro/1993/"
                                      "bbs-downloads/Sunset at the Lake.GIF"},
          start_case{folder / "elsewhere", "../home/alice/Pictures/retro/"
                                           "1993/bbs-downloads/sunset AT "
                                           "the lake.gif"}}) {
        SCOPED_TRACE(c.start.string() + " " + c.arg);
        run_result r = run(c.start, zelk,
                           {"--headless", "--screenshot", (folder / "shot.png").string(), c.arg});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        rgb_image shot = decoded(folder / "shot.png");
        ASSERT_NE(shot.width, 0);
        EXPECT_GE(shot.width, 320);
        if (!reference) reference = shot;
        EXPECT_EQ(shot.pixels, reference->pixels) << "the same picture each time";
        fs::remove(folder / "shot.png");
    }
    run_result menu = run(
        "/", zelk, {"--headless", "--screenshot", (folder / "menu.png").string(), deep.string()});
    EXPECT_EQ(menu.status, 0);
    EXPECT_NE(menu.out.find("SUNSET~1.GIF"), std::string::npos) << menu.out;
}

// Paths that name nothing end before the program runs; a top-level folder is a folder, not a
// switch (/root was /r, which ended with "Can't open *.*").
TEST_F(ZelkRun, APathThatNamesNothingEndsBeforeTheProgramAndTopFoldersAreFolders) {
    for (const std::string& missing :
         {(folder / "nowhere" / "missing.gif").string(), (folder / "NOSUCH.GIF").string()}) {
        run_result r = zelk_run({"--headless", missing});
        EXPECT_EQ(r.status, 237) << missing;
        EXPECT_EQ(r.out, "") << missing;
    }
    // A pattern in a host folder and a name in other letters.
    fs::create_directories(folder / "pics");
    fs::copy_file(CONFIGS_DIR "/../samples/SUNSET.GIF", folder / "pics" / "im_640.gif");
    for (const std::string& pattern :
         {(folder / "pics" / "*.gif").string(), (folder / "pics" / "Im_64?.GIF").string()}) {
        run_result r =
            run("/", zelk, {"--headless", "--screenshot", (folder / "m.png").string(), pattern});
        EXPECT_EQ(r.status, 0) << pattern;
        EXPECT_NE(r.out.find("FILES"), std::string::npos) << pattern << r.out;
        EXPECT_NE(r.out.find("IM_640.GIF"), std::string::npos) << pattern << r.out;
    }
    run_result named = zelk_run({"--headless", "pics/IM_640.GIF"});
    EXPECT_EQ(named.status, 0);
    EXPECT_EQ(named.out, "") << "the picture, then the end at the first wait";
    if (!fs::is_directory("/root")) GTEST_SKIP() << "no /root";
    run_result r = zelk_run({"--headless", "--screenshot", "menu.png", "/root"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("*.* FILES"), std::string::npos) << r.out;
}

// A link named on the command line is a picture of the folder that holds it: a save goes beside
// the link, never into the folder of its target.
TEST_F(ZelkRun, ALinkNamedOnTheCommandLineIsSavedBesideTheLink) {
    fs::create_directories(folder / "pics");
    fs::create_directories(folder / "out");
    fs::copy_file(CONFIGS_DIR "/../samples/SUNSET.GIF", folder / "out" / "OUT.GIF");
    fs::create_symlink("../out/OUT.GIF", folder / "pics" / "LINK.GIF");
    for (const fs::path& start : {folder.path(), folder / "pics"}) {
        run_result r = run(start, zelk,
                           {"--headless", "--drive", "C=" + (folder / "pics").string(), "--keys",
                            "W y n n", (folder / "pics" / "LINK.GIF").string()});
        EXPECT_EQ(r.status, 0) << start;
        EXPECT_TRUE(fs::is_regular_file(folder / "pics" / "link.bmp")) << start;
        EXPECT_EQ(std::distance(fs::directory_iterator(folder / "out"), fs::directory_iterator()),
                  1)
            << "out/ holds OUT.GIF alone";
        fs::remove(folder / "pics" / "link.bmp");
    }
}

TEST_F(ZelkRun, WithReturnModeAFailureIsALineAndTheStatus) {
    write_not_a_picture(folder / "cat.gif");
    run_result r = zelk_run({"--headless", "/r", "cat"});
    EXPECT_EQ(r.status, 254) << "-2 as the exit status";
    EXPECT_EQ(r.out, "CAT.GIF is not a valid GIF file\n");
    EXPECT_FALSE(fs::exists(folder / "picdata")) << "a failed run leaves no state file";
}

TEST_F(ZelkRun, WithoutReturnModeAFailureIsShownOnTheTextScreen) {
    write_not_a_picture(folder / "cat.gif");
    run_result r = zelk_run({"--headless", "--screenshot", "out.png", "cat"});
    EXPECT_EQ(r.out, "CAT.GIF is not a valid GIF file\n") << "the text screen left behind";
    rgb_image shot = decoded(folder / "out.png");
    ASSERT_EQ(shot.width, 640);
    // Row 22 holds the message in the info colour (the menu background plus 12).
    const char* message = "CAT.GIF is not a valid GIF file";
    uint32_t fg = text_colours[12];
    int differing = 0;
    for (size_t column = 0; column < std::strlen(message); ++column)
        for (int y = 0; y < 16; ++y) {
            uint8_t bits = pc::vga::font_8x16[size_t(uint8_t(message[column])) * 16 + size_t(y)];
            for (int x = 0; x < 8; ++x)
                if (bits & (0x80 >> x) && shot.at(int(column) * 8 + x, 22 * 16 + y) != fg)
                    ++differing;
        }
    EXPECT_EQ(differing, 0);
}

TEST_F(ZelkRun, SlashCRunsTheViewingCommandsOnTheRecordedPicture) {
    // The state file of a 320 x 200 picture in mode 13h, as a /r run leaves it.
    std::vector<uint8_t> state(102, 0);
    auto word = [&](size_t at, uint16_t v) {
        state[at] = uint8_t(v);
        state[at + 1] = uint8_t(v >> 8);
    };
    word(0, 200);  // screen height
    word(2, 320);  // screen width
    word(4, 320);  // bytes per scan line
    word(6, 320);  // shown width
    word(8, 200);  // shown height
    state[10] = 8; // bits per pixel
    state[11] = 1; // bytes per pixel
    state[12] = 1; // 256 colours
    state[13] = 1;
    state[15] = 64;
    state[16] = 1;
    state[17] = 1;
    state[18] = 16;
    word(24, 200);  // row limit
    word(26, 200);  // rows held
    word(30, 0x13); // BIOS AX
    word(38, 256);  // colours
    std::memcpy(&state[52], "CAT.GIF", 8);
    {
        std::ofstream out(folder / "picdata", std::ios::binary);
        out.write(reinterpret_cast<const char*>(state.data()), std::streamsize(state.size()));
    }
    // ESC ends the viewing commands, and the run with them: no message, status 0.
    run_result r = zelk_run({"--headless", "--keys", "Esc", "/c"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
}

TEST_F(ZelkRun, AStateFileThatIsASymbolicLinkIsNotWrittenThrough) {
    fs::copy_file(CONFIGS_DIR "/../samples/SUNSET.GIF", folder / "SUNSET.GIF");
    std::ofstream(folder / "victim.txt") << "keep me";
    fs::create_symlink("victim.txt", folder / "picdata");
    run_result r = zelk_run({"--headless", "/r", "SUNSET.GIF"});
    EXPECT_EQ(r.status, 0);
    std::ifstream in(folder / "victim.txt");
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "keep me");
    EXPECT_TRUE(fs::is_symlink(folder / "picdata"));
}

TEST_F(ZelkRun, TheSelfCheckFindsItsFileWhateverTheDriveTableHolds) {
    // C: confined to a folder, D: to Z: all mapped, the program file on none of them.
    fs::create_directories(folder / "c");
    fs::copy_file(CONFIGS_DIR "/../samples/SUNSET.GIF", folder / "c" / "SUNSET.GIF");
    std::vector<std::string> line = {"--headless", "--drive", "C=" + (folder / "c").string()};
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
        fs::create_directories(folder / "drives" / std::string(1, letter));
        line.push_back("--drive");
        line.push_back(std::string(1, letter) + "=" +
                       (folder / "drives" / std::string(1, letter)).string());
    }
    line.push_back("SUNSET.GIF");
    run_result r = run(folder / "c", zelk, line);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("Program file damaged"), std::string::npos) << r.out;
}

TEST_F(ZelkRun, ACriticalErrorEndsWithStatus2) {
    run_result r = zelk_run({"--headless", "a:cat"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("File read/write error-drive may be open or disk unformatted"),
              std::string::npos)
        << r.out;
}

TEST_F(ZelkRun, AProgramFileRewrittenByCzelkRunsWithItsBoard) {
    ASSERT_TRUE(fs::exists(czelk)) << czelk;
    fs::copy_file(zelk, folder / "zelk.exe");
    std::ofstream(folder / "vga.cfg") << "Paradise VGA, 512K\r\n"
                                         "PARADISE\r\n"
                                         "8\r\n"
                                         "0x17\r\n"
                                         "1 1 0x13 0 0 0 320 200 256 320 0 4 1 0\r\n"
                                         "1 1 0x5F 0 0 0 640 480 256 640 0 4 1 0\r\n"
                                         "0 1 0x12 0 0 0 640 480 16 80 819 4 4 1\r\n";
    run_result configured = run(folder, czelk, {});
    ASSERT_EQ(configured.status, 0) << configured.out;

    run_result r =
        run(folder, folder / "zelk.exe", {"--headless", "--screenshot", "out.png", "/?"});
    EXPECT_EQ(r.status, 0) << r.out;
    rgb_image shot = decoded(folder / "out.png");
    ASSERT_NE(shot.width, 0);
    EXPECT_EQ(cells_differing(shot, usage_text, 0x17), 0) << "grey on blue from the new table";
}

TEST_F(ZelkRun, AProgramFileWithASecondTableIsRefused) {
    fs::copy_file(zelk, folder / "zelk.exe");
    {
        std::ofstream out(folder / "zelk.exe", std::ios::binary | std::ios::app);
        auto block = mode_block_bytes();
        out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size()));
    }
    run_result r = run(folder, folder / "zelk.exe", {"--headless"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out.rfind("Program file damaged: ", 0), 0u) << r.out;
}

} // namespace
