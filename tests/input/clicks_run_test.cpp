// Clicks on the text screens through the headless runner of the built viewer: every row of the
// click tables (the file menu's title row, resolution row, list and two status lines, the help
// screen's key names, the directory tree) acts on the cell under the pointer, as the key that
// cell names typed instead, even right after the screen was drawn.
#include "readers/gif_builder.h"
#include "viewing/zelk_runs.h"

#include <fstream>

namespace {

using namespace zelk_runs;

// The screen pixel at the middle of a text cell.
std::string cell(int column, int row) {
    return std::to_string(column * 8 + 4) + "," + std::to_string(row * 16 + 8);
}

std::string repeated(const std::string& key, int times) {
    std::string keys;
    for (int i = 0; i < times; ++i)
        keys += " " + key;
    return keys;
}

struct click_case {
    const char* what;
    int column, row;
    std::string keys;        // what the click stands for, typed
    std::string before = ""; // keys before the click (and before the typed keys)
    std::string after = "";  // and after them
    bool right = false;      // the right button
};

void PrintTo(const click_case& c, std::ostream* os) {
    *os << c.what;
}

class ClicksRun : public ZelkRuns, public testing::WithParamInterface<click_case> {
  protected:
    void SetUp() override {
        ZelkRuns::SetUp();
        // 90 pictures of a colour each, P00 to P89: a second page, and an entry under every
        // place the list is clicked.
        for (int i = 0; i < 90; ++i) {
            gif_test::bytes colours = {uint8_t(i * 37), uint8_t(255 - i * 11), uint8_t(i * 5)};
            colours.resize(12, 0);
            gif_test::bytes file = gif_test::gif_file("89a", 8, 8, colours)
                                       .image(0, 0, 8, 8, gif_test::bytes(64, 0), 2)
                                       .trailer()
                                       .data;
            char name[16];
            std::snprintf(name, sizeof name, "P%02d.GIF", i);
            std::ofstream(folder / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        }
        fs::create_directories(folder / "SUB1" / "DEEP");
        fs::create_directories(folder / "SUB2");
    }

    // The screen the program waits with after `keys` (the --screenshot); drive C: is the
    // folder, D: its SUB1.
    rgb_image screen_after(const std::string& keys, const std::string& name) {
        EXPECT_EQ(
            run({"--drive", "C=" + folder.string(), "--drive", "D=" + (folder / "SUB1").string(),
                 "--keys", keys, "--screenshot", name + ".png"}),
            0)
            << keys;
        return shot(name + ".png");
    }
};

// The text cell (column, row) of a 640 x 400 text screen made alike in both: the program's
// pointer is left on the cell that was clicked.
void blank_cell(rgb_image& screen, int column, int row) {
    if (screen.width != 640 || screen.height != 400) return;
    for (int y = row * 16; y < row * 16 + 16; ++y)
        for (int x = column * 8; x < column * 8 + 8; ++x)
            screen.set(x, y, 0);
}

TEST_P(ClicksRun, AClickActsAsTheKeyUnderThePointer) {
    const click_case& c = GetParam();
    std::string click = (c.right ? " rclick:" : " click:") + cell(c.column, c.row);
    rgb_image clicked = screen_after(c.before + click + " " + c.after, "clicked");
    rgb_image typed = screen_after(c.before + " " + c.keys + " " + c.after, "typed");
    rgb_image neither = screen_after(c.before + " " + c.after, "neither");
    ASSERT_GT(typed.width, 0);
    EXPECT_NE(typed, neither) << "the key changes what the screen shows";
    blank_cell(clicked, c.column, c.row);
    blank_cell(typed, c.column, c.row);
    EXPECT_EQ(clicked, typed) << "the click is the key";
}

const std::string help = "F1";
const std::string tree = "Alt+F9";

INSTANTIATE_TEST_SUITE_P(
    TextScreens, ClicksRun,
    testing::Values(
        // The title row: the colour kind, then the path.
        click_case{"title_colours", 5, 0, "F4"}, click_case{"title_path", 50, 0, "F9"},
        // The resolution row: with the resolution locked (F7) the entry clicked is selected
        // instead of 640 x 480, and the picture is shown in it: 640 x 350, 800 x 600.
        click_case{"resolution_down", 15, 1, "F5 F5", "F7", "Enter"},
        click_case{"resolution_up", 45, 1, "F6", "F7", "Enter"},
        // The list: a left click shows the entry (41: the third column), a right click tags it
        // (79, the last of the page) and leaves the bar where it was.
        click_case{"list_left", 45, 3, repeated("Down", 41) + " Enter"},
        click_case{"list_right", 65, 21, repeated("Down", 79) + " Space", "", "Enter", true},
        // The first status line, word by word (a click on Space tags with the bar staying; the
        // slide show of F2 is paused with Space to be looked at).
        click_case{"space", 2, 23, "Space Up"}, click_case{"alt_t", 7, 23, "Alt+T"},
        click_case{"alt_u", 12, 23, "Alt+U", "Alt+T"}, click_case{"enter", 20, 23, "Enter"},
        click_case{"esc", 30, 23, "Esc"}, click_case{"f1", 38, 23, "F1"},
        click_case{"f2", 48, 23, "F2", "Space", "wait:100 Space"}, click_case{"f3", 56, 23, "F3"},
        click_case{"f4", 65, 23, "F4"}, click_case{"left", 74, 23, "Left", "Right"},
        click_case{"right", 78, 23, "Right"},
        // The second status line.
        click_case{"f5", 0, 24, "F5"}, click_case{"f6", 3, 24, "F6", "F5"},
        click_case{"f7", 13, 24, "F7"}, click_case{"lock", 17, 24, "F7"},
        click_case{"auto", 22, 24, "F7 F7"}, click_case{"norm", 27, 24, "F7 F7", "F7"},
        click_case{"f8", 33, 24, "F8"}, click_case{"f9", 41, 24, "F9"},
        click_case{"alt_f9", 50, 24, "Alt+F9"}, click_case{"f10", 60, 24, "F10"},
        click_case{"pgup", 72, 24, "PgUp", "PgDn"}, click_case{"pgdn", 77, 24, "PgDn"},
        // The help screen's key names, and a line of none.
        click_case{"help_alt_t", 2, 5, "Alt+T", help},
        click_case{"help_alt_u", 28, 5, "Alt+U", help},
        click_case{"help_alt_c", 2, 6, "Alt+C", help},
        click_case{"help_alt_m", 22, 6, "Alt+M", help},
        click_case{"help_alt_d", 2, 7, "Alt+D", help},
        click_case{"help_alt_z", 53, 7, "Alt+Z", help},
        click_case{"help_alt_r", 2, 8, "Alt+R", help},
        click_case{"help_alt_x", 2, 9, "Alt+X", help},
        click_case{"help_f2", 28, 14, "F2", "Space " + help, "wait:100 Space"},
        click_case{"help_f3", 0, 15, "F3", help}, click_case{"help_f4", 48, 15, "F4", help},
        click_case{"help_f5", 0, 16, "F5", help}, click_case{"help_f6", 3, 16, "F6", "F5 " + help},
        click_case{"help_f7", 0, 17, "F7", help}, click_case{"help_f8", 0, 19, "F8", help},
        click_case{"help_f9", 0, 20, "F9", help}, click_case{"help_alt_f9", 50, 20, "Alt+F9", help},
        click_case{"help_f10", 0, 21, "F10", help}, click_case{"help_other", 10, 3, "Enter", help},
        click_case{"help_right", 10, 3, "Esc", help, "", true},
        // The directory tree: a drive letter, a folder, the scan, and the right button.
        click_case{"tree_drive", 10, 1, "D", tree},
        click_case{"tree_folder", 2, 3, "Down Enter", tree},
        click_case{"tree_scan", 5, 24, "Alt+S", tree + " Down Down"},
        click_case{"tree_right", 30, 10, "Esc", tree, "", true}),
    [](const testing::TestParamInfo<click_case>& info) { return std::string(info.param.what); });

} // namespace
