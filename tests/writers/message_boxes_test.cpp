// Message boxes put the screen back exactly as it was in every kind of screen, also with the
// picture scrolled; they are cut to the screen; the eleventh is refused; and the prompts read
// their keys as the dialogs expect.
#include "screen_fixture.h"

#include "display/mode_table.h"
#include "platform/ports.h"
#include "shell/messages.h"

#include <gtest/gtest.h>

namespace {

using namespace screen_fixture;

class MessageBoxes : public testing::TestWithParam<screen_case> {};

// The boxes of a save's dialog and the help screen over them, drawn over noise and closed:
// video memory and the screen are as before.
TEST_P(MessageBoxes, ClosingPutsBackWhatTheyCovered) {
    const screen_case& c = GetParam();
    for (uint16_t scroll : {uint16_t(0), c.scroll}) {
        SCOPED_TRACE(scroll);
        start_screen(c.kind);
        fill_noise(7);
        if (scroll) scroll_to(scroll);
        std::vector<uint8_t> memory = video();
        std::vector<uint32_t> before = shot();

        int16_t saved = show_box(box_row, 0, "File saved as C:\\PICTURES\\SUNSET.GIF");
        // As wide as a long message plus 24 columns: past the right edge of the screen.
        int16_t wide = open_box(int16_t(box_row + 1), 0, int16_t(box_row + 2), 130);
        box_text(int16_t(box_row + 1), 0,
                 "C:\\PICTURES\\HOLIDAY\\SUNSET.GIF exists. Change name?  Y and more text "
                 "that runs on past the edge of every screen");
        // The help screen: 26 rows of 38 columns, taller than the screen.
        int16_t help = open_box(box_row, 0, int16_t(box_row + 26), 38);
        for (int16_t r = 0; r < 26; ++r)
            box_text(int16_t(box_row + r), 0, "F1-F10 = Dec/Inc Red,Grn,Blu,Cont,Brt");
        ASSERT_NE(saved, 0);
        ASSERT_NE(wide, 0);
        ASSERT_NE(help, 0);
        EXPECT_EQ(open_boxes, 3);
        EXPECT_TRUE(video() != memory) << "the text is drawn";
        if (!is_8514()) {
            EXPECT_TRUE(shot() != before) << "the text shows on the screen";
        }

        close_box(help); // the last one opened first: the boxes overlap
        close_all_boxes();
        EXPECT_EQ(open_boxes, 0);
        {
            std::vector<uint8_t> now = video();
            size_t first = 0;
            while (first < now.size() && now[first] == memory[first])
                ++first;
            EXPECT_EQ(first, now.size()) << "video memory as before";
        }
        EXPECT_TRUE(shot() == before) << "the screen as before";
        if (c.kind == screen_kind::planar || c.kind == screen_kind::ega) {
            // The planar registers are left as the scan-line output expects them.
            EXPECT_EQ(banks.planar_pending, 1);
            pc::outp(0x3C4, 0x02);
            EXPECT_EQ(pc::inp(0x3C5) & 0x0F, 0x0F) << "all four planes enabled";
        }
        if (c.scroll == 0) break;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryScreenKind, MessageBoxes, testing::ValuesIn(screen_cases),
                         screen_case_name);

TEST(BoxLimits, ABoxIsCutToTheScreenAndItsSizeNeedsNo16BitLimit) {
    start_screen(screen_kind::colour256);
    // The help box in 256 colours: 38 columns x 26 rows of 16 lines.
    int16_t help = open_box(0, 0, 26, 38);
    ASSERT_NE(help, 0);
    const box_slot& box = boxes[help - 1];
    EXPECT_EQ(box.right, 38 * 8);
    EXPECT_EQ(box.bottom, 26 * 16);
    close_box(help);

    // Past the right and bottom edge of video memory: cut to them.
    int16_t wide = open_box(100, 60, 200, 120);
    ASSERT_NE(wide, 0);
    EXPECT_EQ(boxes[wide - 1].right, 640);
    EXPECT_EQ(boxes[wide - 1].bottom, display_state.row_limit);
    close_box(wide);

    // Wholly off the screen: no box.
    EXPECT_EQ(open_box(2, 80, 3, 100), 0);
    EXPECT_EQ(open_box(int16_t(display_state.row_limit / 16 + 1), 0, 300, 10), 0);
    EXPECT_EQ(open_boxes, 0);

    // Hi-colour: columns count two bytes per pixel.
    start_screen(screen_kind::hicolour);
    int16_t h = open_box(0, 70, 2, 90);
    ASSERT_NE(h, 0);
    EXPECT_EQ(boxes[h - 1].left, 70 * 16);
    EXPECT_EQ(boxes[h - 1].right, 1280);
    close_box(h);
}

TEST(BoxLimits, TheEleventhBoxIsRefusedAndAClosedSlotIsTakenAgain) {
    start_screen(screen_kind::planar);
    for (int16_t i = 1; i <= box_slots; ++i)
        EXPECT_EQ(open_box(i, 0, int16_t(i + 1), 10), i);
    EXPECT_EQ(open_box(12, 0, 13, 10), 0);
    EXPECT_EQ(show_box(12, 0, "no room"), 0);
    EXPECT_EQ(open_boxes, box_slots);
    close_box(4);
    close_box(4); // a free slot is ignored
    EXPECT_EQ(open_boxes, box_slots - 1);
    EXPECT_EQ(open_box(12, 0, 13, 10), 4);
    close_all_boxes();
    EXPECT_EQ(open_boxes, 0);
}

TEST(BoxLimits, NoMemoryForTheSavedRectangleGivesNoBox) {
    start_screen(screen_kind::colour256);
    uint16_t hog = 0;
    ASSERT_EQ(dos_allocate(dos_largest_block(), hog), 0);
    EXPECT_EQ(open_box(0, 0, 26, 38), 0);
    EXPECT_EQ(open_boxes, 0);
    dos_free(hog);
    EXPECT_NE(open_box(0, 0, 26, 38), 0);
}

// ---- the prompts --------------------------------------------------------------------------

// On the text screen (the file menu's prompts) what read_line echoes can be read back.
class Prompts : public testing::Test {
  protected:
    void SetUp() override {
        start_shipped();
        reset_writers();
        clear_text(0x07);
        script_keys({}); // a wait for a key the test did not type fails it
    }
    void TearDown() override { pc::set_idle_handler({}); }
};

TEST_F(Prompts, ReadLineEditsAndEndsOnEnterOrEsc) {
    struct line_case {
        const char* what;
        std::vector<key> keys;
        int16_t maximum;
        int16_t result;
        const char* text;
    };
    const line_case cases[] = {
        {"typed and ended", {{'a', 0}, {'b', 0}, enter}, 12, 0, "AB"},
        {"Backspace erases the last one",
         {{'p', 0}, {'q', 0}, backspace, {'r', 0}, enter},
         12,
         0,
         "PR"},
        {"Backspace with nothing typed", {backspace, {'x', 0}, enter}, 12, 0, "X"},
        {"an extended key is passed over", {{'a', 0}, up, {'b', 0}, enter}, 12, 0, "AB"},
        {"no more than the maximum", {{'1', 0}, {'2', 0}, {'3', 0}, {'4', 0}, enter}, 3, 0, "123"},
        {"ESC", {{'a', 0}, esc}, 12, 27, nullptr},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_text(0x07);
        set_cursor(5, 10);
        for (key k : c.keys)
            ASSERT_TRUE(pc::keyboard::push(k.ascii, k.scan));
        char line[16] = "garbage";
        EXPECT_EQ(read_line(line, 0x1E, c.maximum), c.result);
        if (!c.text) continue;
        EXPECT_STREQ(line, c.text);
        // Echoed at the cursor in the colour given; an erased character is blanked.
        EXPECT_EQ(text_at(5, 10, 14), std::string(c.text) + std::string(4 - strlen(c.text), ' '));
        EXPECT_EQ(pc::peek8(pc::linear(0xB800, 5 * 160 + 10 * 2 + 1)), 0x1E);
        EXPECT_EQ(get_cursor().column, 10 + strlen(c.text));
    }
}

TEST_F(Prompts, AskYesNoWaitsForYNOrEscAndKeepsItsBox) {
    struct ask_case {
        std::vector<key> keys;
        uint8_t answer;
    };
    const ask_case cases[] = {
        {{{'q', 0}, {'y', 0}}, 'Y'},
        {{up, {'n', 0}}, 'N'},
        {{esc}, 27},
    };
    for (const ask_case& c : cases) {
        for (key k : c.keys)
            ASSERT_TRUE(pc::keyboard::push(k.ascii, k.scan));
        int16_t r = ask_yes_no(3, 2, "Delete this file?  ");
        EXPECT_EQ(r & 0xFF, c.answer);
        int16_t handle = int16_t(r >> 8);
        ASSERT_NE(handle, 0);
        EXPECT_EQ(text_at(3, 2, 21), "Delete this file?  ");
        EXPECT_EQ(open_boxes, 1);
        close_box(handle);
        EXPECT_EQ(text_at(3, 2, 21), std::string(19, ' ')) << "the box put the row back";
    }
}

TEST_F(Prompts, PromptLineWritesAtTheBoxRowInTheBoxColour) {
    box_row = 20;
    type_text("CAT.GIF");
    type({enter});
    char name[13] = {};
    EXPECT_EQ(prompt_line("Filename: ", 2, 12, name), 0);
    EXPECT_STREQ(name, "CAT.GIF");
    EXPECT_EQ(text_at(22, 0, 17), "Filename: CAT.GIF");
    EXPECT_EQ(pc::peek8(pc::linear(0xB800, 22 * 160 + 1)), (mode_block.menu_attr & 0x70) + 12);
    type({esc});
    EXPECT_EQ(prompt_line("Filename: ", 2, 12, name), -1);
}

TEST(BoxText, GraphicsTextIsBrightOnTheDarkestColourAndLiesWhereTheBoxIs) {
    start_screen(screen_kind::colour256);
    display.text_bright = 200;
    display.text_dark = 3;
    // Margins and scaling of the picture shown do not move the text.
    display_state.left = 40;
    display_state.top = 33;
    fill_noise(3);
    int16_t h = show_box(2, 1, "\xDB ");
    ASSERT_NE(h, 0);
    const auto& v = vram();
    auto at = [&](int x, int y) { return v[uint32_t(y) * 640 + x]; };
    EXPECT_EQ(at(8, 32), 200) << "a full block in the bright colour at column 1, row 2";
    EXPECT_EQ(at(15, 47), 200);
    EXPECT_EQ(at(16, 40), 3) << "the blank after it in the dark colour";
    EXPECT_EQ(display_state.left, 40);
    EXPECT_EQ(display_state.top, 33);
    close_box(h);
}

} // namespace
