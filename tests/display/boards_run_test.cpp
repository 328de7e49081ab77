// The shipped configuration files, one for a real board of each chipset: a copy of the viewer
// configured with the file, on its default machine, shows a picture the size of the board's
// largest 256-colour mode, one the size of its largest 16-colour mode and, on the boards with
// hi-colour modes, a 24-bit one the size of the largest of those, pixel for pixel, through the
// bank routine of that board's chipset.
#include "display/mode_table.h"
#include "support/decoded.h"
#include "support/temporary_folder.h"
#include "support/zelk_screenshot.h"
#include "viewer_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct board_case {
    const char* file; // in configs/, without ".cfg"
    const char* chipset;
    int width256, height256; // the largest 256-colour mode
    int width16, height16;   // the largest 16-colour mode
};

void PrintTo(const board_case& c, std::ostream* os) {
    *os << c.file;
}

const board_case boards[] = {
    {"generic", "GENERIC", 320, 200, 640, 480},
    {"aheada", "AHEADA", 800, 600, 1024, 768},
    {"aheadb", "AHEADB", 1024, 768, 1024, 768},
    {"atiold", "ATIOLD", 800, 600, 1024, 768},
    {"atinew", "ATINEW", 1024, 768, 1024, 768},
    {"cirrus", "CIRRUS", 320, 200, 800, 600},
    {"chipstech", "CHIPSTECH", 800, 600, 1024, 768},
    {"everex", "EVEREX", 640, 400, 1024, 768},
    {"evbios", "EVBIOS", 640, 400, 1024, 768},
    {"genoa", "GENOA", 800, 600, 1024, 768},
    {"headland", "HEADLAND", 1024, 768, 1024, 768},
    {"oak", "OAK", 800, 600, 1024, 768},
    {"paradise", "PARADISE", 800, 600, 1024, 768},
    {"tri88br", "TRI88BR", 800, 600, 1024, 768},
    {"tri88cs", "TRI88CS", 800, 600, 1024, 768},
    {"tri89", "TRI89", 1024, 768, 1024, 768},
    {"ts3000", "TS3000", 800, 600, 1024, 768},
    {"vga", "TS4000", 1024, 768, 1024, 768},
    {"ts4000hi", "TS4000HI", 1024, 768, 1024, 768},
    {"wd90c", "WD90C", 1024, 768, 1024, 768},
    {"video7", "VIDEO7", 800, 600, 1024, 768},
    {"vesa", "VESA", 1024, 768, 1024, 768},
    {"zymos", "ZYMOS", 800, 600, 1024, 768},
    {"s3", "S3", 1024, 768, 1024, 768},
    {"ncr", "NCR", 1024, 768, 1024, 768},
    {"realtek", "REALTEK", 1024, 768, 1024, 768},
    {"qvision", "QVISION", 1024, 768, 800, 600},
    {"primus", "PRIMUS", 1024, 768, 1024, 768},
    {"acumos", "ACUMOS", 800, 600, 1024, 768},
};

// The boards with hi-colour modes, and the largest of them: a 24-bit picture of its size shows
// in it.
struct hi_colour_board {
    const char* file;
    int width, height;
};
const hi_colour_board hi_colour_boards[] = {
    {"vga", 800, 600}, {"ts4000hi", 800, 600}, {"vesa", 800, 600}};

using test_support::output_of;

using test_support::decoded;
using test_support::rgb_image;

// The chipset field of the table in a viewer's file.
std::string chipset_in(const fs::path& viewer) {
    std::ifstream in(viewer, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = bytes.find(std::string(mode_block.marker, marker_size));
    if (at == std::string::npos) return {};
    return bytes.substr(at + offsetof(mode_block_record, chipset)).c_str();
}

class ShippedBoard : public testing::TestWithParam<board_case> {
  protected:
    test_support::temporary_folder folder{"board_"};
};

TEST_P(ShippedBoard, ShowsItsLargestModesPixelForPixel) {
    const board_case& board = GetParam();
    fs::path zelk = configured_viewer(folder, std::string(board.file) + ".cfg");
    ASSERT_FALSE(zelk.empty()) << "czelk refused " << board.file << ".cfg";
    EXPECT_EQ(chipset_in(zelk), board.chipset);
    // The default machine is the board the file describes: a VESA board has its VESA BIOS,
    // whose modes the viewer takes, and with /v it keeps the file's lists.
    std::vector<std::string> settings{""};
    if (std::strcmp(board.chipset, "VESA") == 0) settings.push_back("/v ");
    struct picture {
        int width, height, colours; // colours 0: a 24-bit picture
        const char* switches;
    };
    std::vector<picture> pictures{{board.width256, board.height256, 256, "/a"},
                                  {board.width16, board.height16, 16, "/a /e"}};
    for (const hi_colour_board& hi : hi_colour_boards)
        if (std::strcmp(hi.file, board.file) == 0)
            pictures.push_back({hi.width, hi.height, 0, "/a"});
    for (const std::string& setting : settings)
        for (const picture& p : pictures) {
            SCOPED_TRACE(setting + std::to_string(p.colours) + " colours");
            std::string in = "cd '" + folder.string() + "' && ";
            std::string size = std::to_string(p.width) + "x" + std::to_string(p.height);
            std::string file = p.colours ? "P.GIF" : "P.BMP";
            std::string kind = p.colours ? " -colors " + std::to_string(p.colours) + " P.GIF"
                                         : " -type TrueColor BMP3:P.BMP";
            ASSERT_EQ(std::system((in + "convert-im6.q16 -seed " + std::to_string(p.colours) +
                                   " -size " + size + " plasma:fractal" + kind)
                                      .c_str()),
                      0);
            rgb_image screen =
                test_support::zelk_screenshot(zelk, folder, "", setting + p.switches, file);
            rgb_image picture = decoded(folder / file, "[0]");
            ASSERT_EQ(screen.width, p.width) << "the mode of the picture's size";
            ASSERT_EQ(screen.height, p.height);
            ASSERT_EQ(picture.pixels.size(), size_t(p.width) * size_t(p.height) * 3);
            ASSERT_EQ(screen.pixels.size(), picture.pixels.size());
            // the DAC keeps six bits of a component, the 32K- and 64K-colour modes five
            std::string first;
            EXPECT_EQ(test_support::differences(picture, screen, &first,
                                                p.colours ? test_support::dac_precision
                                                          : test_support::hi15_precision),
                      0u)
                << first;
            fs::remove(folder / file);
        }
}

INSTANTIATE_TEST_SUITE_P(Configs, ShippedBoard, testing::ValuesIn(boards),
                         [](const testing::TestParamInfo<board_case>& info) {
                             return std::string(info.param.file);
                         });

// A mode the board cannot set: the VESA board's BIOS refuses a 1280 x 1024 mode that its 1 MB
// do not hold, so the viewer keeping the file's lists (/v) says so and ends with the status of
// "mode not supported", and shows no screen of one bank.
TEST_F(ShippedBoard, AModeTheBoardCannotSetIsRefused) {
    fs::path zelk = configured_viewer(folder, "vesa.cfg", "zelk",
                                      "1 1 0x4F02 0x107 0 0 1280 1024 256 1280 0 4 1 0\r\n");
    ASSERT_FALSE(zelk.empty());
    std::string in = "cd '" + folder.string() + "' && ";
    ASSERT_EQ(std::system((in + "convert-im6.q16 -size 1280x1024 xc:red P.GIF").c_str()), 0);
    std::string run = in + "'" + zelk.string() + "' --headless /v /a P.GIF 2>&1; echo \" $?\"";
    std::string out = output_of(run);
    EXPECT_NE(out.find("This mode not supported."), std::string::npos) << out;
    EXPECT_NE(out.find(" 249\n"), std::string::npos) << out;
}

// One file for each chipset identifier the viewer knows, and no other file.
TEST(ShippedBoards, EveryChipsetHasItsFile) {
    std::set<std::string> chipsets, files;
    for (const board_case& b : boards) {
        chipsets.insert(b.chipset);
        files.insert(std::string(b.file) + ".cfg");
    }
    EXPECT_EQ(chipsets, std::set<std::string>(std::begin(chipset_names), std::end(chipset_names)));
    std::set<std::string> shipped;
    for (const fs::directory_entry& e : fs::directory_iterator(CONFIGS_DIR))
        shipped.insert(e.path().filename().string());
    EXPECT_EQ(shipped, files);
}

} // namespace
