// Clicks as keys: the press latch, the slide show, both buttons, the graphics screens with and
// without the viewing help, the file menu's rows 0-24, its help lines, and the directory tree.
#include "input_fixture.h"

#include "shell/options.h"

namespace {

using namespace input_test;

// What a click gave: a plain key, or the extended key it stored (0 and the scan code).
struct answer {
    // For an extended key this holds click_stored; the key itself is then in `stored`, so both
    // fields have to match for two answers to be equal.
    int16_t key;
    uint16_t stored = 0; // scan << 8 as the keyboard buffer holds it
    friend bool operator==(const answer&, const answer&) = default;
};

// GoogleTest finds this by its name and parameter type and prints both fields when a comparison
// fails. The stored word is in hex so that its high byte reads as the scan code.
void PrintTo(const answer& a, std::ostream* out) {
    *out << "key " << a.key << ", stored " << std::hex << a.stored;
}

answer plain(int16_t key) {
    return {key, 0};
}
// The low byte stays 0, as there is no ASCII code: scan code 3Bh becomes 3B00h.
answer extended(uint8_t scan) {
    return {click_stored, uint16_t(scan << 8)};
}
// Nothing returned and nothing stored, so a click that left a key in the buffer does not compare
// equal to this.
const answer ignored{no_click, 0};

// Clicks first and empties the buffer afterwards: stored_key() takes out what this click put in,
// so a table of cases can run in one test without one case's key showing up in the next.
answer cell_answer(uint16_t column, uint16_t row, uint8_t buttons = left_button,
                   int16_t mode = key_wait) {
    int16_t key = click_cell(column, row, buttons, mode);
    return {key, stored_key()};
}

class Clicks : public InputTest {
  protected:
    // The base sets up the machine that text_screen() then switches to mode 3, so it has to run
    // first. An ASSERT failing inside text_screen() leaves just that function, but GoogleTest
    // still skips the test body after a fatal failure in SetUp.
    void SetUp() override {
        InputTest::SetUp();
        text_screen();
    }
};

// Drives the buttons by hand, because click() releases them itself and would hide the held state.
// Cell (45, 3) is entry 41: the list starts on row 2 and runs down columns of 20 entries, so 45 /
// 20 = 2 full columns make 40, and 3 - 2 = 1 row is added.
TEST_F(Clicks, APressCountsOnceAndTheNextNeedsARelease) {
    pc::mouse::move_to(8 * 45, 16 * 3);
    EXPECT_EQ(click_to_key(key_wait), no_click) << "no button down";
    pc::mouse::set_buttons(left_button);
    EXPECT_EQ(click_to_key(key_wait), key_list_entry + 40 + 1);
    EXPECT_EQ(mouse_event, 1);
    EXPECT_EQ(click_to_key(key_wait), no_click) << "held";
    pc::mouse::set_buttons(both_buttons);
    EXPECT_EQ(click_to_key(key_wait), no_click) << "the other button joining the held one";
    pc::mouse::set_buttons(0);
    // This call is needed for more than its result: it is where the latch sees that no button is
    // down. Without it the right button below would follow the left one with no release noticed in
    // between.
    EXPECT_EQ(click_to_key(key_wait), no_click);
    pc::mouse::set_buttons(right_button);
    EXPECT_EQ(click_to_key(key_wait), key_list_entry + 40 + 1)
        << "after the release a new press; the right button gives the same entry";
}

TEST_F(Clicks, TheListEntryUnderThePointerCountsFromTheTopOfThePage) {
    click_screen.list_top = 80;
    EXPECT_EQ(click_cell(45, 3), key_list_entry + 80 + 40 + 1);
    EXPECT_EQ(click_cell(0, 2), key_list_entry + 80);
    EXPECT_EQ(click_cell(79, 21), key_list_entry + 80 + 60 + 19);
}

// The right button depends on the mode: with key_poll it is ESC, while with key_wait it picks the
// list entry as the left one does. The left button picks the entry in both.
TEST_F(Clicks, BothButtonsAreEscAndSoIsTheRightButtonWhenPolled) {
    EXPECT_EQ(click_cell(45, 3, both_buttons), key_esc);
    EXPECT_EQ(mouse_event, 1);
    EXPECT_EQ(click_cell(45, 3, right_button, key_poll), key_esc);
    EXPECT_EQ(click_cell(45, 3, left_button, key_poll), key_list_entry + 41);
}

TEST_F(Clicks, InASlideShowLeftIsEnterAndRightEsc) {
    options.slide_show = 1;
    display_fixture::show(mode_block.modes256[0], 320, 200);
    EXPECT_EQ(click(100, 100, left_button, key_wait_scan), key_enter);
    EXPECT_EQ(click(100, 100, right_button, key_wait_scan), key_esc);
    EXPECT_EQ(mouse_event, 0) << "slide-show clicks are not the mouse events of the menu";
}

// The file menu's screen and the directory tree's, rows 0-24.
struct row_case {
    // An aggregate whose last two members have defaults, so most table rows stop after `expected`.
    // `mode` comes before `buttons`, so a case for the right button has to spell out its mode too.
    uint16_t column, row;
    answer expected;
    int16_t mode = key_wait;
    uint8_t buttons = left_button;
};

// The table probes the first and last cells of key names and the gaps between them, so a boundary
// moved by one column shows up. The same cell can differ by mode: (0, 24) is F5 in the menu and
// Alt-S in the tree. Drive letters are three cells apart: 7 / 3 = 2 gives C, and 75 / 3 = 25 gives
// Z.
TEST_F(Clicks, TheRowsOfTheFileMenuAndTheDirectoryTree) {
    click_screen.list_top = 20;
    const row_case cases[] = {
        {0, 0, extended(scan_f4)},
        {29, 0, extended(scan_f4)},
        {30, 0, extended(scan_f9)},
        {79, 0, extended(scan_f9)},
        {2, 2, plain(key_list_entry + 20)},
        {25, 12, plain(key_list_entry + 20 + 20 + 10)},
        {2, 22, ignored}, // the message row
        {0, 23, plain(key_space)},
        {4, 23, plain(key_space), key_wait, right_button},
        {5, 23, ignored},
        {6, 23, extended(scan_alt_t)},
        {8, 23, extended(scan_alt_t)},
        {10, 23, extended(scan_alt_u)},
        {14, 23, extended(scan_alt_u)},
        {16, 23, plain(key_enter)},
        {25, 23, plain(key_enter)},
        {26, 23, ignored},
        {27, 23, plain(key_esc)},
        {34, 23, plain(key_esc)},
        {36, 23, extended(scan_f1)},
        {42, 23, extended(scan_f1)},
        {43, 23, ignored},
        {44, 23, extended(scan_f2)},
        {52, 23, extended(scan_f2)},
        {54, 23, extended(scan_f3)},
        {60, 23, extended(scan_f3)},
        {62, 23, extended(scan_f4)},
        {71, 23, extended(scan_f4)},
        {72, 23, ignored},
        {74, 23, extended(scan_left)},
        {75, 23, extended(scan_left)},
        {76, 23, ignored},
        {78, 23, extended(scan_right)},
        {79, 23, extended(scan_right)},
        {0, 24, extended(scan_f5)},
        {1, 24, extended(scan_f5)},
        {2, 24, ignored},
        {3, 24, extended(scan_f6)},
        {4, 24, extended(scan_f6)},
        {12, 24, ignored},
        {13, 24, extended(scan_f7)},
        {14, 24, extended(scan_f7)},
        {31, 24, extended(scan_f8)},
        {37, 24, extended(scan_f8)},
        {39, 24, extended(scan_f9)},
        {45, 24, extended(scan_f9)},
        {47, 24, extended(scan_alt_f9)},
        {56, 24, extended(scan_alt_f9)},
        {58, 24, extended(scan_f10)},
        {69, 24, extended(scan_f10)},
        {70, 24, ignored},
        {71, 24, extended(scan_pgup)},
        {74, 24, extended(scan_pgup)},
        {76, 24, extended(scan_pgdn)},
        {79, 24, extended(scan_pgdn)},
        {79, 24, extended(scan_pgdn), key_wait_scan, right_button},
        // The directory tree: drive letters on row 1, its scan key on row 24, ESC on the right
        // button.
        {0, 1, plain('A'), key_wait_tree},
        {7, 1, plain('C'), key_wait_tree},
        {75, 1, plain('Z'), key_wait_tree},
        {2, 2, plain(key_list_entry + 20), key_wait_tree},
        {0, 24, extended(scan_alt_s), key_wait_tree},
        {15, 24, extended(scan_alt_s), key_wait_tree},
        {72, 24, extended(scan_pgup), key_wait_tree},
        {16, 23, plain(key_enter), key_wait_tree},
        {2, 2, plain(key_esc), key_wait_tree, right_button},
        {0, 24, plain(key_esc), key_wait_tree, right_button},
    };
    for (const row_case& c : cases) {
        // The cast is needed because a uint8_t would be streamed as a character.
        SCOPED_TRACE(testing::Message() << "column " << c.column << ", row " << c.row << ", mode "
                                        << c.mode << ", buttons " << int(c.buttons));
        EXPECT_EQ(cell_answer(c.column, c.row, c.buttons, c.mode), c.expected);
        // Holds for the ignored cells too: a press is reported as a mouse event even where it
        // gives no key.
        EXPECT_EQ(mouse_event, 1);
        // cell_answer() has taken out one key, so an empty buffer here means the click stored no
        // second one.
        EXPECT_FALSE(pc::keyboard::key_waiting());
        // Cleared so that the 1 expected in the next case comes from that case's own click.
        mouse_event = 0;
    }
}

// Each mode takes ten columns: 25 / 10 selects slot 2 and 39 / 10 slot 3. Column 75 would be slot
// 7 and column 40 slot 4, both past the end of their lists, and such a click must leave the index
// as it was.
TEST_F(Clicks, TheResolutionRowSelectsTheModeUnderThePointer) {
    options.color256 = 1;
    EXPECT_EQ(click_cell(25, 1), key_setting_changed);
    EXPECT_EQ(options.index256, 2);
    EXPECT_EQ(click_cell(75, 1), key_no_command) << "the shipped 256-colour list has 6 modes";
    EXPECT_EQ(options.index256, 2);
    // From here the row stands for the 16-colour list; the 256-colour index has to keep its 2
    // while the other one changes.
    options.color256 = 0;
    EXPECT_EQ(click_cell(39, 1), key_setting_changed);
    EXPECT_EQ(options.index16, 3);
    EXPECT_EQ(options.index256, 2);
    EXPECT_EQ(click_cell(40, 1), key_no_command);
    EXPECT_EQ(options.index16, 3);
}

// Auto and Lock each set their own flag and clear the other's, and Norm clears both. Each click
// therefore starts with a flag set that it has to clear.
TEST_F(Clicks, TheLockAutoAndNormWordsChangeTheResolutionSetting) {
    options.lock_res = 1;
    EXPECT_EQ(click_cell(22, 24), key_setting_changed); // "Auto"
    EXPECT_EQ(options.auto_res, 1);
    EXPECT_EQ(options.lock_res, 0);
    EXPECT_EQ(click_cell(16, 24), key_setting_changed); // "Lock"
    EXPECT_EQ(options.lock_res, 1);
    EXPECT_EQ(options.auto_res, 0);
    // Set by hand: lock_res is still 1 from the click before, so Norm is tried with both flags on,
    // a state the clicks above do not leave behind.
    options.auto_res = 1;
    EXPECT_EQ(click_cell(29, 24), key_setting_changed); // "Norm"
    EXPECT_EQ(options.lock_res, 0);
    EXPECT_EQ(options.auto_res, 0);
    // Column 20 lies in the gap between Lock and Auto.
    EXPECT_EQ(click_cell(20, 24), no_click);
}

// With the help open the same cells mean something else: (0, 24) is F5 in the plain menu but Enter
// here. A gap on a row that names keys is ignored, while a row that names none answers Enter
// across its width.
TEST_F(Clicks, TheFileMenusHelpLinesGiveTheKeysTheyName) {
    click_screen.menu_help = 1;
    const row_case cases[] = {
        {0, 5, extended(scan_alt_t)},
        {4, 5, extended(scan_alt_t)},
        {5, 5, ignored},
        {26, 5, extended(scan_alt_u)},
        {30, 5, extended(scan_alt_u)},
        {0, 6, extended(scan_alt_c)},
        {20, 6, extended(scan_alt_m)},
        {24, 6, extended(scan_alt_m)},
        {25, 6, ignored},
        {2, 7, extended(scan_alt_d)},
        {51, 7, extended(scan_alt_z)},
        {55, 7, extended(scan_alt_z)},
        {3, 8, extended(scan_alt_r)},
        {40, 8, ignored},
        {1, 9, extended(scan_alt_x)},
        {28, 14, extended(scan_f2)},
        {29, 14, extended(scan_f2)},
        {0, 14, ignored},
        {0, 15, extended(scan_f3)},
        {48, 15, extended(scan_f4)},
        {49, 15, extended(scan_f4)},
        {1, 16, extended(scan_f5)},
        {3, 16, extended(scan_f6)},
        {4, 16, extended(scan_f6)},
        {2, 16, ignored},
        {0, 17, extended(scan_f7)},
        {1, 19, extended(scan_f8)},
        {0, 20, extended(scan_f9)},
        {48, 20, extended(scan_alt_f9)},
        {53, 20, extended(scan_alt_f9)},
        {54, 20, ignored},
        {1, 21, extended(scan_f10)},
        // The rows without key names close the help.
        {0, 0, plain(key_enter)},
        {0, 2, plain(key_enter)},
        {10, 18, plain(key_enter)},
        {0, 24, plain(key_enter)},
        {0, 5, plain(key_esc), key_wait, right_button},
    };
    for (const row_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << ", row " << c.row);
        EXPECT_EQ(cell_answer(c.column, c.row, c.buttons, c.mode), c.expected);
    }
}

// ---- graphics screens ----------------------------------------------------------------------

class GraphicsClicks : public InputTest {};

// No help is open, so the position does not matter, just the buttons and the mode: the right
// button asks for help with key_wait but is ESC with key_poll.
TEST_F(GraphicsClicks, OverAPictureRightIsTheHelpKeyAndLeftEnter) {
    display_fixture::show(mode_block.modes256[3], 640, 480);
    EXPECT_EQ(click(600, 400, right_button), '/');
    EXPECT_EQ(click(600, 400, left_button), key_enter);
    EXPECT_EQ(click(600, 400, right_button, key_poll), key_esc);
    EXPECT_EQ(click(600, 400, both_buttons), key_esc);
}

// The viewing help's rows in a mode of one byte per pixel and in a hi-colour mode.
TEST_F(GraphicsClicks, TheViewingHelpRowsGiveTheirCommands) {
    // One row of the help with its answer in each kind of mode, so that a command offered in just
    // one of them stands out in the table.
    struct help_case {
        uint8_t row;
        answer one_byte;
        answer two_bytes;
    };
    // The answer of a row that has no command in the current mode; the click still counts, unlike
    // one beside the help.
    const answer enter = plain(key_enter);
    const help_case cases[] = {
        {0, enter, enter},
        {1, enter, enter},
        {2, enter, enter},
        {3, plain('A'), enter},
        {4, plain('B'), enter},
        {5, plain('C'), enter},
        {6, plain('D'), enter},
        {7, enter, enter}, // not a Targa file
        {8, plain('F'), enter},
        {9, plain('G'), enter},
        {10, plain('I'), enter},
        {11, plain('M'), enter},
        {12, plain('P'), enter},
        {13, plain('R'), enter},
        {14, plain('S'), plain('S')},
        {15, plain('T'), plain('T')},
        {16, plain('U'), enter},
        {17, plain('V'), enter},
        {18, plain('W'), plain('W')},
        {19, plain('Z'), plain('Z')},
        {20, plain('<'), enter},
        {21, plain('>'), enter},
        {22, enter, enter},
        {23, extended(scan_alt_f), extended(scan_alt_f)},
        {24, extended(scan_alt_x), extended(scan_alt_x)},
        {25, extended(scan_alt_f10), enter},
        {26, enter, enter},
    };
    click_screen.view_help = 1;
    // 0 stands for the 256-colour list and 2 for the hi-colour list; both modes are 640 x 480, so
    // the same rows can be clicked in each.
    for (int list : {0, 2}) {
        const mode_entry& e = list == 0 ? mode_block.modes256[3] : mode_block.modes_hi[2];
        display_fixture::show(e, 640, 480);
        for (const help_case& c : cases) {
            SCOPED_TRACE(testing::Message() << "row " << int(c.row) << ", list " << list);
            // Aims at the middle of a row 16 lines high: row 26 gives y = 26 * 16 + 8 = 424, still
            // on the 480-line screen. The click is made in its own statement, before stored_key()
            // looks for what it stored.
            int16_t key = click(20, uint16_t(c.row * 16 + 8), left_button);
            // The extra parentheses keep the macro from splitting the braces at their comma.
            EXPECT_EQ((answer{key, stored_key()}), list == 0 ? c.one_byte : c.two_bytes);
        }
        // Row 8 is a command row for the left button in the first mode, yet the right button gives
        // ESC in both.
        EXPECT_EQ(click(20, 8 * 16, right_button), key_esc);
    }
}

// x = 23 * 8 + 7 = 191 is the last pixel inside at one byte per pixel, and 192 is already outside.
// With two bytes the limit is column 23 * 2 = 46, so column 47 is outside. Beyond the edge the
// answer is no_click, not the Enter of an empty row. The hi-colour half clicks row 14 because S is
// offered there in both kinds of mode.
TEST_F(GraphicsClicks, TheHelpRowsEndAtColumn23TimesTheBytesPerPixel) {
    click_screen.view_help = 1;
    display_fixture::show(mode_block.modes256[3], 640, 480);
    EXPECT_EQ(click(23 * 8 + 7, 9 * 16, left_button), 'G');
    EXPECT_EQ(click(24 * 8, 9 * 16, left_button), no_click);
    EXPECT_EQ(click(24 * 8, 20 * 16, left_button), no_click);
    display_fixture::show(mode_block.modes_hi[2], 640, 480);
    EXPECT_EQ(click(46 * 8, 14 * 16, left_button), 'S');
    EXPECT_EQ(click(47 * 8, 14 * 16, left_button), no_click);
}

// The mode and the cell stay the same between the two clicks, so the different answers come from
// format_index alone, which has to be read at the time of the click.
TEST_F(GraphicsClicks, TheTargaRowGivesExpandOnlyForATargaFile) {
    click_screen.view_help = 1;
    display_fixture::show(mode_block.modes_hi[2], 640, 480);
    format_index = format_targa;
    EXPECT_EQ(click(10, 7 * 16, left_button), 'E');
    format_index = format_gif;
    EXPECT_EQ(click(10, 7 * 16, left_button), key_enter);
}

// The same y is clicked in both modes: 100 / 8 = 12 in the 200-line mode and 100 / 16 = 6 in the
// 480-line one, both rounded down.
TEST_F(GraphicsClicks, Mode13RowsAreEightUnitsHigh) {
    click_screen.view_help = 1;
    display_fixture::show(mode_block.modes256[0], 320, 200);
    EXPECT_EQ(click(10, 100, left_button), 'P') << "y = 100 is row 12";
    display_fixture::show(mode_block.modes256[3], 640, 480);
    EXPECT_EQ(click(10, 100, left_button), 'D') << "y = 100 is row 6";
}

} // namespace
